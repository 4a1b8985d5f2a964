#include "untListedForm.h"

#include "DesignerDocument.h"
#include "untMain.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <algorithm>

namespace nodiplan {

TListedForm::TListedForm(TfrmMain* mainForm, const QString& caption, int imageIndex,
                         unsigned number)
    : QWidget(nullptr, Qt::Window), ImageIndex(imageIndex), m_main(mainForm), m_mainAlive(mainForm)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(number > 1
                       ? caption + QStringLiteral(" [") + QString::number(number) + QLatin1Char(']')
                       : caption);
    if (MainForm()) {
        m_main->AddWindowMenuItem(this);
        m_listed = true;
    }
}

void TListedForm::FollowDocument(TDesignerDocument* document)
{
    if (!document)
        return;
    connect(document, &TDesignerDocument::StructureChanged, this, &TListedForm::RefreshView);
    connect(document, &TDesignerDocument::NodeRenamed, this, &TListedForm::UpdateNodeCaption);
    connect(document, &TDesignerDocument::PlansChanged, this, &TListedForm::RefreshPlans);
}

TListedForm::~TListedForm()
{
    // A window destroyed without being closed leaves no item behind.
    if (m_listed && MainForm())
        m_main->RemoveWindowMenuItem(this);
}

void TListedForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TListedForm::FormActivate()
{
    if (MainForm())
        m_main->CheckWindowMenuItem(this);
}

void TListedForm::PlaceBelowMainForm(int left, unsigned number)
{
    if (!MainForm())
        return;
    const int step = 24 * int((number > 0 ? number - 1 : 0) % 8);
    move(m_main->frameGeometry().left() + left + step, m_main->frameGeometry().bottom() + 8 + step);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(std::min(width(), area.right() - x() - 8), height());
    }
}

void TListedForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        FormClose();
}

void TListedForm::FormClose()
{
    if (m_listed && MainForm())
        m_main->RemoveWindowMenuItem(this);
    m_listed = false;
}

void TListedForm::AddRateItems(QMenu* menu, const QString& namePrefix,
                               const std::function<void(QAction*)>& chosen)
{
    static const char* const kRates[] = {"1200",  "2400",  "4800",  "9600",  "19200",
                                         "38400", "56000", "57600", "115200"};
    auto* group = new QActionGroup(menu);
    for (const char* rate : kRates) {
        QAction* item = menu->addAction(QLatin1String(rate));
        item->setObjectName(namePrefix + QLatin1String(rate));
        item->setCheckable(true);
        item->setActionGroup(group);
        item->setChecked(QLatin1String(rate) == QLatin1String("115200"));
        connect(item, &QAction::triggered, this, [chosen, item] { chosen(item); });
    }
}

} // namespace nodiplan
