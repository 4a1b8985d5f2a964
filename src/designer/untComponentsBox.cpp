/*
 * Builds the component palette window: a scroll area with one checkable tool button per type of
 * the class catalogue, grouped by class with separator lines, above a hint label held in a
 * splitter, plus a context menu for captions, the hint panel and icon size. fillButtons fills
 * m_buttons and m_types as parallel vectors, so entry i of one belongs to entry i of the other,
 * and TypeOf and setIconSize rely on that. A left press on a button, caught in eventFilter,
 * toggles it through ButtonPressed and then starts a drag whose data names the type as
 * "class:index". The hint panel's least height is measured again from all hint texts when its
 * usable width changes.
 */
#include "untComponentsBox.h"

#include "DesignerImages.h"
#include "ImageList.h"
#include "untMain.h"
#include "untNodesClasses.h"
#include "untResLib.h"

#include <QActionGroup>
#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nodiplan {

// Every widget is built before FormCreate, which fills the buttons and then sizes the window
// through setIconSize.
TfrmComponentsBox::TfrmComponentsBox(TfrmMain* mainForm, const TNodesClasses* classes,
                                     const TResLib* icons)
    : TListedForm(mainForm, QStringLiteral("Компоненты"), WindowImage, 0), m_classes(classes),
      m_icons(icons)
{
    setObjectName(QStringLiteral("frmComponentsBox"));
    setWindowFlag(Qt::Tool);
    setWindowIcon(DesignerImages::ButtonIcon(WindowImage));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splHint = new QSplitter(Qt::Vertical, this);
    splHint->setObjectName(QStringLiteral("splHint"));
    splHint->setChildrenCollapsible(false);
    layout->addWidget(splHint);

    pscComponents = new QScrollArea(splHint);
    pscComponents->setObjectName(QStringLiteral("pscComponents"));
    pscComponents->setWidgetResizable(true);
    pscComponents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tlbComponents = new QWidget;
    tlbComponents->setObjectName(QStringLiteral("tlbComponents"));
    m_column = new QVBoxLayout(tlbComponents);
    m_column->setContentsMargins(5, 5, 5, 5);
    m_column->setSpacing(0);
    pscComponents->setWidget(tlbComponents);

    pnlHint = new QFrame(splHint);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlHint->setFrameShape(QFrame::StyledPanel);
    auto* hintLayout = new QVBoxLayout(pnlHint);
    lblHint = new QLabel(pnlHint);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setAlignment(Qt::AlignCenter);
    lblHint->setWordWrap(true);
    lblHint->setTextFormat(Qt::PlainText);
    hintLayout->addWidget(lblHint);
    // The panel's resize events reach eventFilter, which fits its least height to the new width.
    pnlHint->installEventFilter(this);
    // Extra height goes to the button list; the hint panel keeps its least height.
    splHint->setStretchFactor(0, 1);
    splHint->setStretchFactor(1, 0);

    pumComponentsBox = new QMenu(this);
    pumComponentsBox->setObjectName(QStringLiteral("pumComponentsBox"));
    pmiShowCaptions = pumComponentsBox->addAction(QStringLiteral("Отображать &названия"));
    pmiShowCaptions->setObjectName(QStringLiteral("pmiShowCaptions"));
    pmiShowCaptions->setCheckable(true);
    pmiShowCaptions->setChecked(true);
    // Hidden from the menu, so the buttons keep the text beside the icon that fillButtons gives
    // them.
    pmiShowCaptions->setVisible(false);
    pmiHintPanel = pumComponentsBox->addAction(QStringLiteral("Панель &информации"));
    pmiHintPanel->setObjectName(QStringLiteral("pmiHintPanel"));
    pmiHintPanel->setCheckable(true);
    pmiHintPanel->setChecked(true);
    pumComponentsBox->addSeparator();
    // The action group makes the two size entries exclusive, one of them always checked.
    auto* sizes = new QActionGroup(this);
    pmiLargeIcons = pumComponentsBox->addAction(QStringLiteral("&Крупные значки"));
    pmiLargeIcons->setObjectName(QStringLiteral("pmiLargeIcons"));
    pmiSmallIcons = pumComponentsBox->addAction(QStringLiteral("&Мелкие значки"));
    pmiSmallIcons->setObjectName(QStringLiteral("pmiSmallIcons"));
    for (QAction* a : {pmiLargeIcons, pmiSmallIcons}) {
        a->setCheckable(true);
        a->setActionGroup(sizes);
    }
    pmiLargeIcons->setChecked(true);
    connect(pmiShowCaptions, &QAction::triggered, this, &TfrmComponentsBox::pmiShowCaptionsClick);
    connect(pmiHintPanel, &QAction::triggered, this, &TfrmComponentsBox::pmiHintPanelClick);
    connect(pmiLargeIcons, &QAction::triggered, this, &TfrmComponentsBox::pmiLargeIconsClick);
    connect(pmiSmallIcons, &QAction::triggered, this, &TfrmComponentsBox::pmiSmallIconsClick);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pumComponentsBox->popup(mapToGlobal(at)); });
    // Each child that would otherwise take the right click gets the same menu, and the click
    // position is mapped from that child's own coordinates, not the form's.
    for (QWidget* w : {static_cast<QWidget*>(pscComponents), tlbComponents,
                       static_cast<QWidget*>(pnlHint), static_cast<QWidget*>(lblHint)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { pumComponentsBox->popup(w->mapToGlobal(at)); });
    }
    FormCreate();
    // Below the main window's strip, at its left.
    if (mainForm)
        move(mainForm->frameGeometry().left(), mainForm->frameGeometry().bottom() + 8);
}

TfrmComponentsBox::~TfrmComponentsBox() = default;

void TfrmComponentsBox::FormCreate()
{
    lblHint->setText(DragHint());
    fillButtons();
    setIconSize(32);
}

void TfrmComponentsBox::fillButtons()
{
    // Buttons are deleted first; the loop below then takes and deletes whatever the layout still
    // holds, the separators and the stretch item, whose widget() is null.
    for (QToolButton* b : m_buttons)
        delete b;
    m_buttons.clear();
    m_types.clear();
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Without a catalogue the palette stays empty.
    if (!m_classes)
        return;
    bool first = true;
    for (int c = 0; c < m_classes->Count(); ++c) {
        const TNodeClassTypes* types = m_classes->ClassTypes(c);
        // Classes with no types get neither buttons nor a separator, so a separator only falls
        // between two classes that have types; with class 0 empty and classes 1 and 2 filled there
        // is one separator, before class 2.
        if (!types || types->Count() == 0)
            continue;
        if (!first) {
            auto* separator = new QFrame(tlbComponents);
            separator->setFrameShape(QFrame::HLine);
            separator->setFrameShadow(QFrame::Sunken);
            m_column->addWidget(separator);
        }
        first = false;
        for (int t = 0; t < types->Count(); ++t) {
            const TNodeTypeData* type = types->Item(t);
            auto* button = new QToolButton(tlbComponents);
            // The name counts types from 1 (class 2, type 0 gives "btnType_2_1"), while the
            // properties below keep the 0-based index that startDrag sends.
            button->setObjectName(QStringLiteral("btnType_%1_%2").arg(c).arg(t + 1));
            button->setCheckable(true);
            button->setAutoRaise(true);
            button->setText(type->Name);
            button->setToolTip(type->Name + QStringLiteral("\n\n") + type->Description);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->setMinimumWidth(101);
            button->setProperty("typeClass", c);
            button->setProperty("typeIndex", t);
            if (m_icons && m_icons->LargeIcons())
                button->setIcon(
                    QIcon(QPixmap::fromImage(m_icons->LargeIcons()->image(type->IconIndex))));
            // The filter sees the left press before the button does, so eventFilter can take it
            // over.
            button->installEventFilter(this);
            m_column->addWidget(button);
            m_buttons.push_back(button);
            m_types.push_back(type);
        }
    }
    m_column->addStretch(1);
    // Resetting the remembered width makes fitHintPanel measure again even at an unchanged width,
    // since the tooltips are new.
    m_hintWidth = -1;
    fitHintPanel();
}

void TfrmComponentsBox::fitHintPanel()
{
    const QMargins margins = pnlHint->layout()->contentsMargins();
    // The label's usable width inside the layout margins; the early return skips the text
    // measuring on resizes that leave it unchanged.
    const int width = pnlHint->contentsRect().width() - margins.left() - margins.right();
    if (width == m_hintWidth)
        return;
    m_hintWidth = width;
    const QFontMetrics metrics = lblHint->fontMetrics();
    // Five lines are the floor, also while the panel has no width yet.
    int height = metrics.lineSpacing() * 5;
    if (width > 0) {
        QStringList hints{DragHint()};
        for (const QToolButton* b : m_buttons)
            hints << b->toolTip();
        for (const QString& hint : hints)
            height = std::max(height,
                              metrics
                                  .boundingRect(QRect(0, 0, width, 1 << 20),
                                                int(lblHint->alignment()) | Qt::TextWordWrap, hint)
                                  .height());
    }
    // Adds back the layout margins and the frame on both sides: with 5 lines of 16 pixels, margins
    // of 9 and a frame of 1 this is 80 + 18 + 2 = 100.
    pnlHint->setMinimumHeight(height + margins.top() + margins.bottom() +
                              2 * pnlHint->frameWidth());
}

const TNodeTypeData* TfrmComponentsBox::TypeOf(const QToolButton* button) const
{
    // Linear search over the parallel vectors; null for any object that is not one of the buttons,
    // such as the hint panel.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i] == button)
            return m_types[i];
    return nullptr;
}

void TfrmComponentsBox::setIconSize(int size)
{
    m_iconSize = size;
    // 32 picks the large list and any other size the small one.
    const ImageList* list =
        m_icons ? (size == 32 ? m_icons->LargeIcons() : m_icons->SmallIcons()) : nullptr;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        QToolButton* b = m_buttons[i];
        b->setIconSize(QSize(size, size));
        if (list)
            b->setIcon(QIcon(QPixmap::fromImage(list->image(m_types[i]->IconIndex))));
        // As low as the picture allows.
        b->setFixedHeight(std::max(size + 6, b->fontMetrics().height() + 8));
    }
    tlbComponents->adjustSize();
    // The width is the widest button plus a vertical scroll bar and 4 pixels, at least 180; a
    // window not taller than 100 pixels is given a height of 480.
    const int width = tlbComponents->sizeHint().width() +
                      pscComponents->verticalScrollBar()->sizeHint().width() + 4;
    resize(std::max(width, 180), height() > 100 ? height() : 480);
}

void TfrmComponentsBox::pmiLargeIconsClick()
{
    // Checked here as well, so a direct call also moves the menu's check mark.
    pmiLargeIcons->setChecked(true);
    setIconSize(32);
}

void TfrmComponentsBox::pmiSmallIconsClick()
{
    pmiSmallIcons->setChecked(true);
    setIconSize(16);
}

void TfrmComponentsBox::pmiHintPanelClick()
{
    pnlHint->setVisible(pmiHintPanel->isChecked());
}

void TfrmComponentsBox::pmiShowCaptionsClick()
{
    for (QToolButton* b : m_buttons)
        b->setToolButtonStyle(pmiShowCaptions->isChecked() ? Qt::ToolButtonTextBesideIcon
                                                           : Qt::ToolButtonIconOnly);
}

void TfrmComponentsBox::ReleaseButtons()
{
    for (QToolButton* b : m_buttons)
        b->setChecked(false);
    lblHint->setText(DragHint());
}

void TfrmComponentsBox::ButtonPressed(QToolButton* button)
{
    // The state is read before all buttons go up, so pressing the button that was down leaves
    // every button up with the drag hint shown, and pressing another moves the check to it.
    const bool wasDown = button->isChecked();
    for (QToolButton* b : m_buttons)
        b->setChecked(false);
    button->setChecked(!wasDown);
    lblHint->setText(button->isChecked() ? button->toolTip() : DragHint());
}

bool TfrmComponentsBox::eventFilter(QObject* watched, QEvent* event)
{
    // No return: the resize still goes on to the base filter.
    if (watched == pnlHint && event->type() == QEvent::Resize)
        fitHintPanel();
    auto* button = qobject_cast<QToolButton*>(watched);
    // Returning true swallows the press, so the checkable button does not toggle itself a second
    // time.
    if (button && TypeOf(button) && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ButtonPressed(button);
        startDrag(button);
        return true;
    }
    return TListedForm::eventFilter(watched, event);
}

void TfrmComponentsBox::startDrag(QToolButton* button)
{
    // The drag starts at once; while it runs this button is down and its hint shown.
    for (QToolButton* b : m_buttons)
        b->setChecked(b == button);
    lblHint->setText(button->toolTip());
    // A press that toggled the button up still drags it down, since the loop above sets it again;
    // the data is the two indices as Latin-1 text, "1:0" for the first type of class 1.
    auto* data = new QMimeData;
    data->setData(MimeType(), QStringLiteral("%1:%2")
                                  .arg(button->property("typeClass").toInt())
                                  .arg(button->property("typeIndex").toInt())
                                  .toLatin1());
    auto* drag = new QDrag(button);
    drag->setMimeData(data);
    drag->setPixmap(button->icon().pixmap(m_iconSize));
    // exec runs until the drop or cancel; the button stays down afterwards until ReleaseButtons or
    // another press.
    drag->exec(Qt::CopyAction);
}

} // namespace nodiplan
