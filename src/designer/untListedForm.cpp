/*
 * Ties each document window to the main window's Window menu: the constructor adds its item, an
 * accepted close or the destructor removes it, and activation checks it. Every use of the main
 * window is guarded by MainForm, which is null once that window is gone. FollowDocument routes the
 * document's signals to the virtual hooks that window kinds override. Port buttons keep the whole
 * port name in a dynamic property, and each show or resize shortens every such caption to fit.
 */
#include "untListedForm.h"

#include "DesignerDocument.h"
#include "DesignerImages.h"
#include "PortMenus.h"
#include "WindowPlacement.h"
#include "untMain.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace nodiplan {

namespace {

// The whole name of the port a port button stands for.
constexpr char kPortNameProperty[] = "nodiPortName";

} // namespace

TListedForm::TListedForm(TfrmMain* mainForm, const QString& caption, int imageIndex,
                         unsigned number)
    : QWidget(nullptr, Qt::Window), ImageIndex(imageIndex), m_main(mainForm), m_mainAlive(mainForm)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(number > 1
                       ? caption + QStringLiteral(" [") + QString::number(number) + QLatin1Char(']')
                       : caption);
    // m_listed is set only when an item was added, so FormClose and the destructor remove only
    // this window's own item.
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
    // Only gaining activation checks the item; losing it does nothing.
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
    // The offset cycles through eight places: number 1 (or 0) gives 0, number 3 gives 48 pixels
    // right and down, and number 9 starts again at 0.
    const int step = 24 * int((number > 0 ? number - 1 : 0) % 8);
    // The position is the frame's; the frame adds to the size.
    move(m_main->frameGeometry().left() + left + step, m_main->frameGeometry().bottom() + 8 + step);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QMargins frame = WindowPlacement::ExpectedFrame(this);
        // Each side can only shrink. The width stops 8 pixels short of the screen's right edge,
        // frame included, and the height stops at the bottom edge.
        resize(std::min(width(), area.right() - x() - 8 - frame.left() - frame.right()),
               std::min(height(), area.bottom() + 1 - y() - frame.top() - frame.bottom()));
    }
}

void TListedForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Only an accepted close removes the item; a descendant that ignores the event keeps its
    // window listed.
    if (event->isAccepted())
        FormClose();
}

void TListedForm::FormClose()
{
    if (m_listed && MainForm())
        m_main->RemoveWindowMenuItem(this);
    // Cleared so the destructor, which runs soon after because of WA_DeleteOnClose, does not look
    // the item up again.
    m_listed = false;
}

void TListedForm::ShowPortName(QToolButton* button, const QString& name)
{
    // The property keeps the whole name, so that a later resize can shorten the caption again from
    // it.
    button->setProperty(kPortNameProperty, name);
    fitPortName(button);
}

void TListedForm::fitPortName(QToolButton* button)
{
    static const QString hint = QStringLiteral("Порт подключения");
    const QString name = button->property(kPortNameProperty).toString();
    const QFontMetrics metrics(button->font());
    int room = QWIDGETSIZE_MAX;
    // A button in a window of another class gets unlimited room and shows the whole name.
    if (const auto* form = qobject_cast<const TListedForm*>(button->window()))
        room = form->portCaptionRoom(button);
    // A few letters stay on a window too narrow for the tool bars anyway.
    room = std::max(room, metrics.horizontalAdvance(QStringLiteral("\u2026ttyS")));
    const QString shown = metrics.elidedText(name, Qt::ElideLeft, room);
    button->setText(shown);
    // The hint names the port only when its caption was shortened.
    button->setToolTip(shown == name ? hint : hint + QStringLiteral(": ") + name);
}

int TListedForm::portCaptionRoom(const QToolButton* button) const
{
    const auto* mainBar = findChild<QToolBar*>(QStringLiteral("tlbMain"));
    const auto* portBar = findChild<QToolBar*>(QStringLiteral("tlbComPort"));
    if (!mainBar || !portBar || !portBar->isAncestorOf(button))
        return QWIDGETSIZE_MAX;
    const QFontMetrics metrics(button->font());
    // Example: window 800, main bar 500, port bar 180 with a 120-pixel caption; the rest of the
    // port bar takes 60, so the caption gets 240.
    const int others = portBar->sizeHint().width() - metrics.horizontalAdvance(button->text());
    return width() - mainBar->sizeHint().width() - others;
}

void TListedForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitPortNames();
}

void TListedForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown, the tool bars have the measures of the window's style.
    fitPortNames();
}

void TListedForm::fitPortNames()
{
    // Only buttons given a name through ShowPortName carry the property.
    for (QToolButton* button : findChildren<QToolButton*>())
        if (button->property(kPortNameProperty).isValid())
            fitPortName(button);
}

TPortMenus* TListedForm::MakePortMenus(const QString& menuPrefix)
{
    using namespace DesignerImages;
    TPortMenus::Look look;
    look.MenuPrefix = menuPrefix;
    look.PopupRatePrefix = QStringLiteral("pmiBaudrate_");
    look.PortPicture = ButtonIcon(Port);
    look.NoPortPicture = ButtonIcon(NoPort);
    look.PortMenuPicture = ButtonIcon(Port);
    look.RatePicture = ButtonIcon(Baudrate);
    look.PopupMode = QToolButton::InstantPopup;
    look.ShowPortName = &TListedForm::ShowPortName;
    return new TPortMenus(this, look);
}

} // namespace nodiplan
