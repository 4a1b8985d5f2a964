/*
 * Shows one plan window: the document's plans in a list beside the current plan's picture, with
 * its node objects drawn over it and an info panel on the chosen object. Menus, toolbar and popups
 * share one set of actions. Mouse moves, keys and drops turn screen points into picture points and
 * hand every change to the document instead of editing the plan. Plans and objects are raw
 * pointers, checked against the document's plan list before use, because any window may delete
 * them. The last mouse point and the hinted object are shared by all plan windows.
 */
#include "untPlanForm.h"

#include "DesignerDocument.h"
#include "DesignerImages.h"
#include "NodeEvents.h"
#include "PlainHint.h"
#include "PortMenus.h"
#include "Prompts.h"
#include "SerialPort.h"
#include "untDragManager.h"
#include "untMain.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untPicture.h"
#include "untPlanProperties.h"
#include "untPlanTexts.h"
#include "untPlanView.h"
#include "untPlans.h"
#include "untResLib.h"

#include "ui_untPlanBalloonHint.h"
#include "ui_untPlanForm.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace nodiplan {

namespace {

// The last mouse position seen over any plan's picture, and the object hinted last: shared by
// all plan windows.
QPoint g_lastMouse;
// Set on the first move over any picture, so that move seeds g_lastMouse and a drag's first step
// measures from itself (a step of zero) rather than from (0, 0).
bool g_mouseSeen = false;
// Compared with the object under the mouse, so the hint is rebuilt only when the mouse reaches
// another object; cleared so that a return to the same object shows it again.
const TPlanObject* g_hinted = nullptr;

} // namespace

// The order matters: buildCommands adds to the menu bar and toolbar that buildWindow makes, and
// FillPlansList and UpdateNavigationCommands enable actions that Command only finds after
// buildCommands.
TfrmPlan::TfrmPlan(TfrmMain* mainForm, unsigned number, const TPlanContext& context)
    : TListedForm(mainForm, Caption(), WindowImage, number), ui(std::make_unique<Ui::TfrmPlan>()),
      hintUi(std::make_unique<Ui::TPlanBalloonHint>()), m_context(context)
{
    setObjectName(QStringLiteral("frmPlan"));
    ui->setupUi(this);
    // Only a number above 1 is shown in the title, e.g. number 2 gives the caption followed by "
    // [2]"; 0 and 1 keep the bare caption.
    setWindowTitle(number > 1 ? Caption() + QStringLiteral(" [") + QString::number(number) +
                                    QLatin1Char(']')
                              : Caption());
    setWindowIcon(DesignerImages::ButtonIcon(WindowImage));
    // This window's port defaults; the port menus filled at the end of the constructor are bound
    // to this port object.
    m_comm = std::make_unique<SerialPort>();
    m_comm->setDeviceName(QStringLiteral("COM1"));
    m_comm->setBaudRate(115200);
    buildWindow();
    buildCommands();
    resize(900, 640);
    // Right of the palette, a little off the structure windows.
    PlaceBelowMainForm(220, number);
    FollowDocument(m_context.Document);
    // Objects on a plan point at nodes, so a node's destruction must clear this window's pointers
    // before the next paint.
    connect(m_context.Document->Network()->Events(), &TNodeEvents::NodeDestroyed, this,
            &TfrmPlan::NodeDestroyed);
    // A plan given a new picture in any window: this one loads it when it shows the plan.
    connect(m_context.Document, &TDesignerDocument::PlanPictureChanged, this, [this](TPlan* plan) {
        if (plan && plan == m_plan)
            ShowCurrentPlan();
    });

    // Fills the list, makes the first plan current and shows it; the port menus are filled only
    // after the port they are bound to is set.
    FillPlansList();
    UpdateNavigationCommands();
    m_portMenus->SetPort(m_comm.get());
    m_portMenus->Fill();
}

TfrmPlan::~TfrmPlan()
{
    // The shared hinted pointer is cleared here only while it still points at an object of one of
    // the document's plans.
    if (objectAlive(g_hinted))
        g_hinted = nullptr;
}

// Copies the drag manager's buffer in its order; an empty buffer gives an empty vector.
std::vector<TAddrNode*> TfrmPlan::DraggedNodes() const
{
    std::vector<TAddrNode*> nodes;
    const TNodesBuffer* dragged = m_context.Document->DragManager()->Buffer();
    for (int i = 0; i < dragged->Count(); ++i)
        nodes.push_back(dragged->Item(i));
    return nodes;
}

void TfrmPlan::buildWindow()
{
    // The menu bar goes into the layout's menu slot, which places it at the top of the window.
    mnuPaln = new QMenuBar(this);
    mnuPaln->setObjectName(QStringLiteral("mnuPaln"));
    layout()->setMenuBar(mnuPaln);
    tlbMain = ui->tlbMain;
    vtvPlansList = ui->vtvPlansList;
    m_listModel = new QStandardItemModel(this);
    vtvPlansList->setModel(m_listModel);
    pnlPlan = ui->pnlPlan;
    ui->pbxPlan->SetForm(this);
    pbxPlan = ui->pbxPlan;
    // Plan list 185 and picture 715 pixels wide at first; only the picture grows when the window
    // widens.
    ui->splData->setSizes({185, 715});
    ui->splData->setStretchFactor(1, 1);
    QPalette info = ui->pnlInfo->palette();
    info.setColor(QPalette::Window, QColor(240, 240, 240));
    ui->pnlInfo->setPalette(info);
    imgInfo = ui->imgInfo;
    htmllblInfo = ui->htmllblInfo;
    // Width changes of the label refit the info panel, see eventFilter.
    htmllblInfo->installEventFilter(this);
    // Picture area 560 and info panel 72 pixels high at first; extra height goes to the picture.
    ui->splInfo->setSizes({560, 72});
    ui->splInfo->setStretchFactor(0, 1);

    // The balloon hint: the node's picture, its name as header and its lines.
    auto* balloon = new QFrame(this, Qt::ToolTip);
    // A top-level tool-tip frame, so it can stand over other windows and beyond the picture box,
    // drawn in the tool-tip colours.
    hintUi->setupUi(balloon);
    balloon->setPalette(QToolTip::palette());
    // The mouse moving on the hint hides it: the moves reach the hint itself, not its pictures
    // and texts.
    balloon->setMouseTracking(true);
    for (QWidget* part : balloon->findChildren<QWidget*>())
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The filter hides it on any press or move over it and handles leaving it.
    balloon->installEventFilter(this);
    JvBalloonHint = balloon;

    // A double click on the picture only starts this timer; 150 ms later the command runs through
    // its action, so it does nothing while no element is selected and the command is disabled.
    tmrOpenEditor = new QTimer(this);
    tmrOpenEditor->setObjectName(QStringLiteral("tmrOpenEditor"));
    tmrOpenEditor->setSingleShot(true);
    tmrOpenEditor->setInterval(150);
    connect(tmrOpenEditor, &QTimer::timeout, this, [this] {
        if (QAction* open = Command(QStringLiteral("mnuPlan_OpenEditor"));
            open && open->isEnabled())
            open->trigger();
    });

    // Held for one second over one row during a drag, that row becomes current; see
    // vtvPlansListDragOver and tmrHoverTimer.
    tmrHover = new QTimer(this);
    tmrHover->setObjectName(QStringLiteral("tmrHover"));
    tmrHover->setSingleShot(true);
    tmrHover->setInterval(1000);
    connect(tmrHover, &QTimer::timeout, this, &TfrmPlan::tmrHoverTimer);
    // The list's viewport takes drags so that its filter can follow the hovering.
    vtvPlansList->viewport()->setAcceptDrops(true);
    vtvPlansList->viewport()->installEventFilter(this);

    // The port and the rate.
    QToolBar* tlbComPort = ui->tlbComPort;
    m_portMenus = MakePortMenus(QStringLiteral("mnuPlan"));
    m_portMenus->AddButtons(tlbComPort);

    // Double-clicking a row edits the current plan's properties; without a current plan nothing
    // opens.
    connect(vtvPlansList, &QTreeView::doubleClicked, this, [this] { EditPlanProperties(); });
    connect(vtvPlansList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pumPlan->popup(vtvPlansList->viewport()->mapToGlobal(at));
    });
    // Key presses on the list and on the picture pass through FormKeyDown before the widgets' own
    // handling.
    vtvPlansList->installEventFilter(this);
    pbxPlan->installEventFilter(this);
}

// Creates a menu action, registers it by name for Command, and puts it on the main toolbar under
// the given button name when one is given. Shortcuts are window-wide, so they work whichever child
// has focus; an empty sequence leaves the action without one. A second command of the same name
// replaces the first in the lookup.
QAction* TfrmPlan::addCommand(QMenu* menu, const char* name, const QString& caption,
                              const QKeySequence& shortcut, const QIcon& icon, const QString& hint,
                              const char* toolButton)
{
    QAction* item = menu->addAction(icon, caption);
    item->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
    }
    item->setToolTip(hint);
    m_commands[QLatin1String(name)] = item;
    if (toolButton) {
        tlbMain->addAction(item);
        if (QWidget* w = tlbMain->widgetForAction(item))
            w->setObjectName(QLatin1String(toolButton));
    }
    return item;
}

void TfrmPlan::buildCommands()
{
    using namespace DesignerImages;
    const auto key = [](const char* k) { return QKeySequence(QLatin1String(k)); };
    const auto standard = [this](QStyle::StandardPixmap p) {
        return DesignerImages::StandardIcon(style(), p);
    };
    // The three menus of the window's menu bar; the link menu is filled by the port menus.
    QMenu* plan = mnuPaln->addMenu(QStringLiteral("&План"));
    plan->setObjectName(QStringLiteral("mnuPlan"));
    QMenu* element = mnuPaln->addMenu(QStringLiteral("&Элемент"));
    element->setObjectName(QStringLiteral("mnuPlan_Element"));
    QMenu* link = mnuPaln->addMenu(QStringLiteral("Свя&зь"));
    link->setObjectName(QStringLiteral("mnuPlan_Link"));

    connect(addCommand(plan, "mnuPlan_New", QStringLiteral("&Новый..."), key("Ctrl+Shift+N"),
                       ButtonIcon(New), QStringLiteral("Новый план..."), "tlbNew"),
            &QAction::triggered, this, &TfrmPlan::NewPlan);
    connect(addCommand(plan, "mnuPlan_Clear", QStringLiteral("&Очистить"), key("Ctrl+Shift+Del"),
                       standard(QStyle::SP_DialogResetButton), QStringLiteral("Очистить план"),
                       "tlbClear"),
            &QAction::triggered, this, &TfrmPlan::mnuPlan_ClearClick);
    connect(addCommand(plan, "mnuPlan_Remove", QStringLiteral("&Удалить"), key("Shift+Del"),
                       ButtonIcon(Remove), QStringLiteral("Удалить план"), "tlbRemove"),
            &QAction::triggered, this, &TfrmPlan::mnuPlan_RemoveClick);
    connect(addCommand(plan, "mnuPlan_Properties", QStringLiteral("Сво&йства..."),
                       key("Alt+Return"), standard(QStyle::SP_FileDialogDetailedView),
                       QStringLiteral("Свойства плана..."), "tlbProperties"),
            &QAction::triggered, this, &TfrmPlan::EditPlanProperties);
    tlbMain->addSeparator();
    // Plain Return runs the command with this window's port and rate; Ctrl+Return on the picture
    // or the list goes through FormKeyDown, which opens the editor without them.
    connect(addCommand(element, "mnuPlan_OpenEditor", QStringLiteral("Открыть &редактор..."),
                       QKeySequence(Qt::Key_Return), ButtonIcon(OpenEditor),
                       QStringLiteral("Открыть редактор..."), "tlbOpenEditor"),
            &QAction::triggered, this, &TfrmPlan::mnuPlan_OpenEditorClick);
    connect(addCommand(element, "mnuPlan_Log", QStringLiteral("&Журналы событий АСПС..."),
                       key("Ctrl+J"), ButtonIcon(Log), QStringLiteral("Журналы событий АСПС..."),
                       "tlbLog"),
            &QAction::triggered, this, &TfrmPlan::mnuPlan_LogClick);
    element->addSeparator();
    tlbMain->addSeparator();
    connect(addCommand(element, "mnuPlan_Next", QStringLiteral("&Следующий"), key("Ctrl+Tab"),
                       standard(QStyle::SP_ArrowForward), QStringLiteral("Следующий элемент"),
                       "tlbNext"),
            &QAction::triggered, this, &TfrmPlan::mnuPlan_NextClick);
    connect(addCommand(element, "mnuPlan_Prev", QStringLiteral("П&редыдущий"),
                       key("Ctrl+Shift+Tab"), standard(QStyle::SP_ArrowBack),
                       QStringLiteral("Предыдущий элемент"), "tlbPrev"),
            &QAction::triggered, this, &TfrmPlan::mnuPlan_PrevClick);
    connect(addCommand(element, "mnuPlan_BringToFront", QStringLiteral("На &передний план"),
                       key("Ctrl+T"), standard(QStyle::SP_ArrowUp),
                       QStringLiteral("На передний план"), "tlbBringToFront"),
            &QAction::triggered, this, &TfrmPlan::mnuPlan_BringToFrontClick);
    connect(addCommand(element, "mnuPlan_SendToBack", QStringLiteral("На &задний план"),
                       key("Ctrl+B"), standard(QStyle::SP_ArrowDown),
                       QStringLiteral("На задний план"), "tlbSendToBack"),
            &QAction::triggered, this, &TfrmPlan::mnuPlan_SendToBackClick);
    element->addSeparator();
    connect(addCommand(element, "mnuPlan_DeleteElement", QStringLiteral("&Удалить"),
                       key("Ctrl+Del"), ButtonIcon(Remove), QStringLiteral("Удалить элемент"),
                       "tlbDelete"),
            &QAction::triggered, this, &TfrmPlan::mnuPlan_DeleteElementClick);

    m_portMenus->AddMenus(link);

    // The popups hold the same commands.
    pumPlan = new QMenu(this);
    pumPlan->setObjectName(QStringLiteral("pumPlan"));
    for (const char* name :
         {"mnuPlan_New", "mnuPlan_Clear", "mnuPlan_Remove", "mnuPlan_Properties"})
        pumPlan->addAction(Command(QLatin1String(name)));
    pumPlanObject = new QMenu(this);
    pumPlanObject->setObjectName(QStringLiteral("pumPlanObject"));
    for (const char* name : {"mnuPlan_OpenEditor", "mnuPlan_Log", "mnuPlan_Next", "mnuPlan_Prev",
                             "mnuPlan_BringToFront", "mnuPlan_SendToBack", "mnuPlan_DeleteElement"})
        pumPlanObject->addAction(Command(QLatin1String(name)));
    // No element is selected yet.
    setElementCommands(false);
}

// Null for an unknown name; the callers that enable commands rely on every name having been
// registered in buildCommands.
QAction* TfrmPlan::Command(const QString& name) const
{
    const auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : it->second;
}

QString TfrmPlan::PortName() const
{
    return m_comm->deviceName();
}

int TfrmPlan::BaudRate() const
{
    return int(m_comm->baudRate());
}

// --- the plan list and the current plan ---

bool TfrmPlan::planAlive(const TPlan* plan) const
{
    // A plan counts as alive only while the document's plan list still holds that very pointer;
    // null is never alive. The whole list is walked on each check.
    if (!plan)
        return false;
    for (int i = 0; i < m_context.Document->PlansList()->Count(); ++i)
        if (m_context.Document->PlansList()->Item(i) == plan)
            return true;
    return false;
}

// An object is alive only if some plan in the list holds it and it still has a node; an object
// whose node has gone counts as dead even while it is on a plan.
bool TfrmPlan::objectAlive(const TPlanObject* object) const
{
    if (!object)
        return false;
    for (int i = 0; i < m_context.Document->PlansList()->Count(); ++i)
        if (const TPlan* plan = m_context.Document->PlansList()->Item(i))
            for (int j = 0; j < plan->Count(); ++j)
                if (plan->Item(j) == object)
                    return object->Node != nullptr;
    return false;
}

void TfrmPlan::dropDeadPointers()
{
    // Another window may have deleted the plan or the objects this one still points at.
    if (m_plan && !planAlive(m_plan)) {
        // The selected object belonged to the dead plan, so it goes with it.
        m_plan = nullptr;
        m_selected = nullptr;
    }
    if (m_selected && !objectAlive(m_selected))
        m_selected = nullptr;
    // A dead hinted object also hides the balloon, which still shows that object's texts.
    if (g_hinted && !objectAlive(g_hinted)) {
        g_hinted = nullptr;
        hideHint();
    }
}

void TfrmPlan::NodeDestroyed(TAddrNode*)
{
    // The plans drop the node's objects themselves; whatever pointed at them goes now, before
    // any paint could use it.
    QTimer::singleShot(0, this, [this] { RefreshPlans(false); });
    // The pointers are checked at once; the full refresh waits for the next turn of the event
    // loop, when the plans have dropped the node's objects.
    dropDeadPointers();
}

void TfrmPlan::FillPlansList()
{
    // Rows are rebuilt from the document in its order, each holding its plan pointer as untyped
    // data; a null plan gets an empty name.
    m_listModel->clear();
    const TPlansList* plans = m_context.Document->PlansList();
    for (int i = 0; i < plans->Count(); ++i) {
        TPlan* plan = plans->Item(i);
        auto* item = new QStandardItem(plan ? plan->Name : QString());
        item->setData(QVariant::fromValue(static_cast<void*>(plan)));
        m_listModel->appendRow(item);
    }
    // Connected anew: clear() replaces the selection model's contents, not the model.
    disconnect(vtvPlansList->selectionModel(), nullptr, this, nullptr);
    connect(vtvPlansList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowCurrentPlan(); });
    // The first row is made current with the selection model's signals blocked, so ShowCurrentPlan
    // below runs once rather than twice; with no plans the current index stays invalid and the
    // window shows no plan.
    if (m_listModel->rowCount() > 0) {
        const QModelIndex first = m_listModel->index(0, 0);
        QSignalBlocker block(vtvPlansList->selectionModel());
        vtvPlansList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
    }
    ShowCurrentPlan();
}

void TfrmPlan::SetCurrentPlan(TPlan* plan)
{
    // Changing the plan always drops the selected object, which belonged to the previous plan.
    m_plan = plan;
    m_selected = nullptr;
    setPlanCommands();
}

void TfrmPlan::setPlanCommands()
{
    // Clear, remove and properties act on the current plan, so they follow whether there is one.
    for (const char* name : {"mnuPlan_Clear", "mnuPlan_Remove", "mnuPlan_Properties"})
        Command(QLatin1String(name))->setEnabled(m_plan != nullptr);
}

void TfrmPlan::ShowCurrentPlan()
{
    // The plan pointer is read back from the current row and checked against the document, since a
    // row may still point at a plan that another window removed.
    const QModelIndex current = vtvPlansList->currentIndex();
    TPlan* plan =
        current.isValid()
            ? static_cast<TPlan*>(m_listModel->itemFromIndex(current)->data().value<void*>())
            : nullptr;
    SetCurrentPlan(planAlive(plan) ? plan : nullptr);
    // Emptied before every load: a picture that cannot be read leaves no other plan's picture.
    m_background = QImage();
    // A plan without a picture, or with one that cannot be read, shows no background, and
    // PaintPlan then draws no objects either, since it needs a picture.
    if (m_plan && !m_plan->Image().isEmpty()) {
        QString error;
        if (!LoadPictureByExtension(m_plan->ImagePath(), m_background, &error))
            m_background = QImage();
    }
    // The fit must be worked out before selecting and painting, which map object points through
    // it.
    FitPicture();
    SelectObject(nullptr);
    UpdateNavigationCommands();
    PaintPlan();
}

void TfrmPlan::UpdateNavigationCommands()
{
    // Next and previous need at least one object on the current plan.
    const bool on = m_plan && m_plan->Count() > 0;
    Command(QStringLiteral("mnuPlan_Next"))->setEnabled(on);
    Command(QStringLiteral("mnuPlan_Prev"))->setEnabled(on);
}

void TfrmPlan::setElementCommands(bool on)
{
    // The commands that act on one element; the popup shows them disabled while nothing is
    // selected.
    for (const char* name : {"mnuPlan_OpenEditor", "mnuPlan_BringToFront", "mnuPlan_SendToBack",
                             "mnuPlan_DeleteElement", "mnuPlan_Log"})
        Command(QLatin1String(name))->setEnabled(on);
}

void TfrmPlan::SelectObject(TPlanObject* object)
{
    // An object without a node is treated as no selection.
    m_selected = object && object->Node ? object : nullptr;
    if (m_selected) {
        htmllblInfo->setText(PlanTexts::NodeInfoText(*m_selected->Node));
        QPixmap icon;
        // Without a large icon list the picture stays empty.
        if (const auto* large = m_context.Document->ResLib()->LargeIcons())
            icon = QPixmap::fromImage(large->image(m_selected->Node->IconIndex()));
        imgInfo->setPixmap(icon);
    } else if (m_plan) {
        htmllblInfo->setText(PlanTexts::PlanInfoText(*m_plan));
        imgInfo->setPixmap(DesignerImages::StandardIcon(style(), QStyle::SP_FileIcon).pixmap(32));
    } else {
        htmllblInfo->setText(PlanTexts::NoPlansText());
        imgInfo->setPixmap(
            DesignerImages::StandardIcon(style(), QStyle::SP_MessageBoxInformation).pixmap(32));
    }
    // The panel wraps its texts within the window and grows to show them, up to a third of the
    // window; its hint shows them whole.
    QTextDocument shown;
    shown.setHtml(htmllblInfo->text());
    // The tooltip holds the panel's text as plain text, and is empty when no plan is shown.
    htmllblInfo->setToolTip(m_selected || m_plan ? PlainHint(shown.toPlainText()) : QString());
    fitInfoPanel();
    setElementCommands(m_selected != nullptr);
}

void TfrmPlan::fitInfoPanel()
{
    // margins is what the panel adds around the label. The panel's minimum height is the label's
    // wrapped text height plus that, capped at a third of the window. E.g. panel 100 and label 80
    // give margins 20; text needing 150 at the label's width asks for 170, which a 640-high window
    // (cap 213) allows.
    QWidget* panel = ui->pnlInfo;
    const int width = htmllblInfo->width();
    // Before the label is laid out its width is zero and no height can be worked out.
    if (width <= 0)
        return;
    const int margins = std::max(panel->height() - htmllblInfo->height(), 0);
    const int needed = htmllblInfo->heightForWidth(width) + margins;
    panel->setMinimumHeight(std::min(needed, height() / 3));
}

void TfrmPlan::RefreshPlans(bool rebuildPlanList)
{
    // Stale pointers go first, so neither the list rebuild nor the repaint uses a deleted plan or
    // object.
    dropDeadPointers();
    if (rebuildPlanList) {
        // FillPlansList makes row 0 current; the old row is restored only when it is past 0 and
        // still exists, so a shorter list falls back to its first plan.
        const int row = vtvPlansList->currentIndex().row();
        FillPlansList();
        if (row > 0 && row < m_listModel->rowCount())
            vtvPlansList->setCurrentIndex(m_listModel->index(row, 0));
        return;
    }
    if (m_plan) {
        // A plan renamed elsewhere shows its new name.
        for (int r = 0; r < m_listModel->rowCount(); ++r) {
            QStandardItem* item = m_listModel->item(r);
            if (auto* plan = static_cast<TPlan*>(item->data().value<void*>()); planAlive(plan))
                item->setText(plan->Name);
        }
    }
    PaintPlan();
    UpdateNavigationCommands();
    // Reselecting refreshes the info panel and commands; if dropDeadPointers cleared the
    // selection, they show the plan instead.
    SelectObject(m_selected);
}

// --- drawing ---

void TfrmPlan::FitPicture()
{
    // The off-screen buffer is matched to the picture box, and m_fit becomes the screen rectangle
    // the picture takes in it, used by every point conversion.
    m_buffer = QImage(pbxPlan->size(), QImage::Format_RGB32);
    m_fit = PlanTexts::FitPicture(m_background.size(), pbxPlan->size());
}

void TfrmPlan::PaintPlan()
{
    // The box may have been resized since the last fit; a new buffer keeps the old m_fit until
    // FitPicture runs.
    if (m_buffer.size() != pbxPlan->size())
        m_buffer = QImage(pbxPlan->size(), QImage::Format_RGB32);
    // A zero-sized box gives a null image, which cannot be painted on.
    if (m_buffer.isNull())
        return;
    QPainter p(&m_buffer);
    // The button colour fills the box around the fitted picture, and all of it when there is no
    // picture.
    p.fillRect(m_buffer.rect(), palette().color(QPalette::Button));
    if (!m_fit.isEmpty() && !m_background.isNull()) {
        p.drawImage(m_fit, m_background);
        if (m_plan) {
            // Object positions are in picture pixels, so the drawing gets the picture's height and
            // width together with the fit rectangle to scale them.
            m_plan->Draw(p, m_background.height(), 1, m_background.width(), m_fit,
                         *m_context.Document->ResLib());
            // Only the active window frames its selection; changeEvent repaints on every
            // activation change.
            if (m_selected && isActiveWindow()) {
                const QRect r =
                    m_selected->ScreenRect(m_background.height(), m_background.width(), m_fit,
                                           TResLibPictureSizes(*m_context.Document->ResLib()));
                QPen pen(Qt::black, 1, Qt::DotLine);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                // Three dotted outlines 2, 3 and 4 pixels outside the object's rectangle; the d -
                // 1 on the right and bottom allows for the outline QPainter draws one pixel past a
                // rectangle's right and bottom edges.
                for (int d : {2, 3, 4})
                    p.drawRect(r.adjusted(-d, -d, d - 1, d - 1));
            }
        }
    }
    p.end();
    pbxPlan->update();
}

void TfrmPlan::repaintAll()
{
    m_context.Document->TellPlansChanged(false);
}

TPlanObject* TfrmPlan::objectAt(const QPoint& at) const
{
    // Points outside the fitted picture hit nothing, and neither does an object without a node.
    if (!m_plan || m_fit.isEmpty() || !m_fit.contains(at))
        return nullptr;
    TPlanObject* object = m_plan->ObjectAt(at, m_background.height(), m_background.width(), m_fit,
                                           TResLibPictureSizes(*m_context.Document->ResLib()));
    return object && object->Node ? object : nullptr;
}

// --- mouse and keys ---

void TfrmPlan::pbxPlanMouseDown(Qt::MouseButton button, const QPoint& at)
{
    // Any press hides the hint, and a press on empty picture clears the selection. The right
    // button then opens the element popup at the press point, even with nothing selected, when its
    // element commands are disabled.
    hideHint();
    SelectObject(objectAt(at));
    PaintPlan();
    if (m_plan && button == Qt::RightButton)
        pumPlanObject->popup(pbxPlan->mapToGlobal(at));
}

void TfrmPlan::pbxPlanMouseMove(const QPoint& at, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers keys)
{
    if (!g_mouseSeen) {
        g_mouseSeen = true;
        g_lastMouse = at;
    }
    // Hints and dragging work only in the active window, on a plan, over the fitted picture.
    if (isActiveWindow() && m_plan && !m_fit.isEmpty() && m_fit.contains(at)) {
        // Any held button or Shift, Ctrl or Alt stops the hint, so a drag or a modified move never
        // shows one.
        const bool held = buttons != Qt::NoButton ||
                          (keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if (!held) {
            TPlanObject* object = objectAt(at);
            if (!object)
                hideHint();
            else if (object != g_hinted)
                showHint(object);
            // Remembered even when null, so leaving an object and coming back shows its hint
            // again.
            g_hinted = object;
        } else {
            hideHint();
            // Dragging moves the selected object by the mouse's step in picture pixels. E.g.
            // object at (100, 50), last point mapping to (200, 120) and this one to (205, 118): it
            // moves to (105, 48). An axis that would leave 0..size-1 keeps its old value, and a
            // point that cannot be mapped leaves the object where it is.
            if ((buttons & Qt::LeftButton) && m_selected) {
                const int PH = m_background.height(), PW = m_background.width();
                const auto now = ScreenToImagePoint(at, PH, PW, m_fit);
                const auto last = ScreenToImagePoint(g_lastMouse, PH, PW, m_fit);
                QPoint to(m_selected->X, m_selected->Y);
                if (now && last) {
                    const int x = m_selected->X + now->x() - last->x();
                    const int y = m_selected->Y + now->y() - last->y();
                    if (x >= 0 && x <= PW - 1)
                        to.setX(x);
                    if (y >= 0 && y <= PH - 1)
                        to.setY(y);
                }
                // The move goes through the document, even when the point has not changed.
                m_context.Document->MovePlanObject(m_selected, to);
            }
        }
    } else {
        hideHint();
    }
    // Every move, hinted or not, becomes the starting point of the next step.
    g_lastMouse = at;
}

void TfrmPlan::pbxPlanDblClick()
{
    // A second double click within 150 ms restarts the timer, so the command runs once.
    tmrOpenEditor->start();
}

// Handles Ctrl keys on the picture and the list, and returns true when the key is used up; without
// a plan or without Ctrl nothing is handled.
bool TfrmPlan::FormKeyDown(int key, Qt::KeyboardModifiers keys)
{
    if (!m_plan || !(keys & Qt::ControlModifier))
        return false;
    // Ctrl+Menu opens the element popup at the selected object's screen point, or at the picture's
    // top left.
    if (key == Qt::Key_Menu) {
        QPoint at = m_fit.topLeft();
        if (m_selected)
            if (const auto p =
                    ImageToScreenPoint(QPoint(m_selected->X, m_selected->Y), m_background.height(),
                                       m_background.width(), m_fit))
                at = *p;
        pumPlanObject->popup(pbxPlan->mapToGlobal(at));
        return true;
    }
    if (!m_selected)
        return false;
    // Arrows move the selected object one picture pixel and stop at the edges: at x = 0, Ctrl+Left
    // keeps x and still sends the unchanged point.
    const int PW = m_background.width(), PH = m_background.height();
    QPoint to(m_selected->X, m_selected->Y);
    switch (key) {
    case Qt::Key_Left:
        if (to.x() > 0)
            to.rx()--;
        break;
    case Qt::Key_Up:
        if (to.y() > 0)
            to.ry()--;
        break;
    case Qt::Key_Right:
        if (to.x() < PW - 1)
            to.rx()++;
        break;
    case Qt::Key_Down:
        if (to.y() < PH - 1)
            to.ry()++;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Unlike the menu command, the configurator chooses its port itself: no port and the
        // standard rate, so neither reaches its command line. The node is read anew all the
        // same: the user may have changed its file there.
        openEditor(QString(), 115200);
        return true;
    // Any other Ctrl key asks the document for a plan repaint and leaves the key unhandled.
    default:
        repaintAll();
        return false;
    }
    m_context.Document->MovePlanObject(m_selected, to);
    return true;
}

void TfrmPlan::activateForDrag()
{
    if (!isActiveWindow())
        activateWindow();
}

bool TfrmPlan::pbxPlanDragOver(const QPoint& at, bool nodes)
{
    activateForDrag();
    // Only dragged nodes over the fitted picture of a shown plan can be dropped.
    return m_plan && nodes && !m_fit.isEmpty() && m_fit.contains(at);
}

void TfrmPlan::FormDragOver()
{
    activateForDrag();
}

void TfrmPlan::dragEnterEvent(QDragEnterEvent* event)
{
    FormDragOver();
    // Entered, so that every move over the window activates it; a move is never taken.
    event->accept();
}

void TfrmPlan::dragMoveEvent(QDragMoveEvent* event)
{
    FormDragOver();
    // Moves over the form itself are never taken here.
    event->ignore();
}

bool TfrmPlan::vtvPlansListDragOver(const QPoint& at, bool nodes)
{
    activateForDrag();
    const QModelIndex index = vtvPlansList->indexAt(at);
    // The timer restarts only when the hovered row changes, so staying on one row lets it run out;
    // moving to an empty spot counts as a change too.
    if (QModelIndex(m_hoverNode) != index) {
        m_hoverNode = index;
        tmrHover->start();
    }
    // Only dragged nodes over a row get an accepting cursor.
    return index.isValid() && nodes;
}

void TfrmPlan::tmrHoverTimer()
{
    // The row becomes current only while the drag is still over the list; a drag that left in the
    // meantime cleared m_listDrag and m_hoverNode.
    tmrHover->stop();
    const QPoint cursor = vtvPlansList->viewport()->mapFromGlobal(QCursor::pos());
    if (m_listDrag && m_hoverNode.isValid() && vtvPlansList->viewport()->rect().contains(cursor))
        vtvPlansList->setCurrentIndex(m_hoverNode);
}

bool TfrmPlan::eventFilter(QObject* watched, QEvent* event)
{
    // Only width changes refit: fitInfoPanel changes the panel's height, and reacting to the
    // label's height would call it again for its own result.
    if (watched == htmllblInfo && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().width() !=
            static_cast<QResizeEvent*>(event)->size().width())
        fitInfoPanel();
    if (watched == vtvPlansList->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            m_listDrag = true;
            // Enter and move both report the row under the pointer; only node drags are accepted.
            if (vtvPlansListDragOver(drag->position().toPoint(),
                                     drag->mimeData()->hasFormat(NodesMimeType())))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Entered whatever is dragged, so that the hover works for every drag.
            if (event->type() == QEvent::DragEnter)
                drag->accept();
            return true;
        }
        case QEvent::DragLeave:
        case QEvent::Drop:
            // A later drag hovers anew over the same row.
            m_listDrag = false;
            m_hoverNode = QPersistentModelIndex();
            tmrHover->stop();
            event->ignore();
            return true;
        default:
            break;
        }
    }
    // Moves reach the frame itself because its parts pass mouse events through; they are consumed
    // here.
    if (watched == JvBalloonHint &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        hideHint();
        return true;
    }
    // The hint belongs to the picture under the mouse: it goes when the mouse leaves the
    // picture for anything but the hint itself (which may show under the mouse, and goes as the
    // mouse moves on it), or leaves the hint for anything but the picture. The node is then
    // forgotten, so that the mouse back on it shows the hint again.
    if (event->type() == QEvent::Leave && (watched == pbxPlan || watched == JvBalloonHint)) {
        // What is under the mouse, other windows in front of this one counted.
        const QWidget* under = QApplication::widgetAt(QCursor::pos());
        const bool onHint = under && JvBalloonHint->isVisible() &&
                            (under == JvBalloonHint || JvBalloonHint->isAncestorOf(under));
        // Moving onto the hint, or back onto the picture, keeps the hinted object, so the hint is
        // not rebuilt.
        if (!onHint && under != pbxPlan)
            forgetHint();
    }
    // Key presses reach FormKeyDown from the picture and the list only; keys it leaves go on to
    // the base filter.
    if ((watched == pbxPlan || watched == vtvPlansList) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return TListedForm::eventFilter(watched, event);
}

void TfrmPlan::changeEvent(QEvent* event)
{
    TListedForm::changeEvent(event);
    // The selection frame belongs to the active window only, and so does the hint: it would
    // stay on top of the window that took over, a dialog or an alarm box.
    if (event->type() == QEvent::ActivationChange) {
        if (!isActiveWindow())
            forgetHint();
        PaintPlan();
    }
}

// --- hint ---

void TfrmPlan::showHint(TPlanObject* object)
{
    // Fills the balloon with the node's header, lines and large icon, then anchors it at the
    // object's screen point, or at the picture's top left when the point cannot be mapped.
    const TAddrNode& node = *object->Node;
    hintUi->lblHintHeader->setText(PlanTexts::HintHeader(node));
    hintUi->lblHintText->setText(PlanTexts::HintText(node));
    QPixmap icon;
    if (m_context.Document->ResLib() && m_context.Document->ResLib()->LargeIcons())
        icon =
            QPixmap::fromImage(m_context.Document->ResLib()->LargeIcons()->image(node.IconIndex()));
    hintUi->imgHint->setPixmap(icon);
    QPoint at = m_fit.topLeft();
    if (const auto p = ImageToScreenPoint(QPoint(object->X, object->Y), m_background.height(),
                                          m_background.width(), m_fit))
        at = *p;
    // Sized to its new texts before it is placed, since its position depends on its size.
    JvBalloonHint->adjustSize();
    // Whole on the screen, also for a node near its right or bottom edge.
    const QPoint anchor = pbxPlan->mapToGlobal(at);
    const QScreen* screen = pbxPlan->screen();
    // Without a screen, the bound is the hint's own rectangle at the anchor.
    JvBalloonHint->move(PlanTexts::HintPosition(anchor, JvBalloonHint->size(),
                                                screen ? screen->availableGeometry()
                                                       : QRect(anchor, JvBalloonHint->size())));
    JvBalloonHint->show();
}

void TfrmPlan::hideHint()
{
    if (JvBalloonHint)
        JvBalloonHint->hide();
}

void TfrmPlan::forgetHint()
{
    hideHint();
    g_hinted = nullptr;
}

// --- element commands ---

void TfrmPlan::mnuPlan_NextClick()
{
    if (!m_plan || m_plan->Count() == 0)
        return;
    // Next and previous wrap around the plan; with nothing selected they start at the first or the
    // last object.
    SelectObject(m_selected ? m_plan->NextCyclic(m_selected) : m_plan->Item(0));
    PaintPlan();
}

void TfrmPlan::mnuPlan_PrevClick()
{
    if (!m_plan || m_plan->Count() == 0)
        return;
    SelectObject(m_selected ? m_plan->PrevCyclic(m_selected) : m_plan->Item(m_plan->Count() - 1));
    PaintPlan();
}

void TfrmPlan::mnuPlan_BringToFrontClick()
{
    // Ordering is asked of the document; nothing happens without a selection.
    if (m_plan && m_selected)
        m_context.Document->BringToFront(m_plan, m_selected);
}

void TfrmPlan::mnuPlan_SendToBackClick()
{
    if (m_plan && m_selected)
        m_context.Document->SendToBack(m_plan, m_selected);
}

void TfrmPlan::mnuPlan_DeleteElementClick()
{
    if (!m_plan || !m_selected)
        return;
    if (!Prompts::instance().confirm(this, windowTitle(), QStringLiteral("Удалить?")))
        return;
    TPlanObject* object = m_selected;
    // The selection is dropped before removal, so the panel and the commands stop referring to the
    // object.
    SelectObject(nullptr);
    m_context.Document->RemovePlanObject(m_plan, object);
}

void TfrmPlan::openEditor(const QString& portName, int baudRate)
{
    // Needs a selected object and the main form.
    if (!m_selected || !MainForm())
        return;
    TAddrNode* node = m_selected->Node;
    MainForm()->OpenConfigurator(node, portName, baudRate);
    // Back from the configurator, this window takes the focus again and the node is read anew; a
    // failed reread is reported.
    activateWindow();
    // The node may have gone meanwhile only if this window let it: it holds the input.
    if (!m_context.Document->ReloadNode(node))
        Prompts::instance().error(this, QStringLiteral("Не возможно обновить данные элемента"));
}

void TfrmPlan::mnuPlan_OpenEditorClick()
{
    openEditor(PortName(), BaudRate());
}

void TfrmPlan::mnuPlan_LogClick()
{
    if (!m_selected || !MainForm())
        return;
    TAddrNode* controller = RootController(m_selected->Node);
    if (!controller) {
        Prompts::instance().information(this, windowTitle(),
                                        QStringLiteral("Устройство не выбрано"));
        return;
    }
    // Only an exact TController qualifies; a type derived from it is refused as well.
    if (typeid(*controller) != typeid(TController)) {
        Prompts::instance().information(
            this, windowTitle(),
            QStringLiteral("Не возможно выполнить данную операцию для устройств этого типа"));
        return;
    }
    // The journal uses this window's port and rate.
    MainForm()->OpenControllerJournal(controller, PortName(), true, BaudRate());
}

bool TfrmPlan::DropNodes(const std::vector<TAddrNode*>& nodes, const QPoint& at)
{
    // A drop needs a shown plan with a picture, a point inside the fitted picture and at least one
    // node.
    if (!m_plan || m_fit.isEmpty() || m_background.isNull() || !m_fit.contains(at) || nodes.empty())
        return false;
    std::vector<TDesignerDocument::TPlacement> placements;
    QPoint point = at;
    for (TAddrNode* node : nodes) {
        if (const auto p =
                ScreenToImagePoint(point, m_background.height(), m_background.width(), m_fit);
            p && node)
            placements.push_back({node, *p});
        // Each following node lands 20 screen pixels further right and down, e.g. a drop at (100,
        // 100) places three nodes at (100, 100), (120, 120) and (140, 140) before conversion. A
        // null node, or one whose point has no picture point, is left out while the offset still
        // advances.
        point += QPoint(20, 20);
    }
    m_context.Document->PlaceNodes(m_plan, placements);
    // True even when every node was left out.
    return true;
}

// --- plan commands ---

void TfrmPlan::mnuPlan_ClearClick()
{
    if (m_plan && Prompts::instance().confirm(this, windowTitle(), QStringLiteral("Очистить?")))
        ClearPlan();
}

void TfrmPlan::mnuPlan_RemoveClick()
{
    if (m_plan && Prompts::instance().confirm(this, windowTitle(), QStringLiteral("Удалить?"))) {
        // The list's current row is then read anew; the removed plan fails planAlive there, so no
        // plan is shown from that row.
        RemovePlan();
        ShowCurrentPlan();
    }
}

void TfrmPlan::NewPlan()
{
    // The properties dialog comes through the context; without one nothing happens.
    TfrmPlanProperties* dialog = m_context.Properties;
    if (!dialog)
        return;
    dialog->setWindowTitle(QStringLiteral("Новый план"));
    dialog->edtName->setText(QStringLiteral("Новый план"));
    dialog->memDescription->clear();
    // A picture must be chosen before the dialog opens; cancelling the choice ends here.
    if (!dialog->ChoosePicture())
        return;
    if (dialog->exec() != QDialog::Accepted)
        return;
    QString error;
    const bool made =
        m_context.Document->AddPlan(dialog->edtName->text(), dialog->memDescription->toPlainText(),
                                    dialog->PicturePath, &error);
    // An error text is shown even when the plan was made.
    if (!error.isEmpty())
        Prompts::instance().error(this, error);
    if (!made)
        return;
    // The last row becomes current, which shows that plan through currentChanged; with no rows
    // nothing changes.
    if (m_listModel->rowCount() > 0)
        vtvPlansList->setCurrentIndex(m_listModel->index(m_listModel->rowCount() - 1, 0));
    PaintPlan();
}

void TfrmPlan::EditPlanProperties()
{
    TfrmPlanProperties* dialog = m_context.Properties;
    if (!m_plan || !dialog)
        return;
    dialog->setWindowTitle(QStringLiteral("Свойства"));
    // The dialog starts from the picture shown here and the plan's stored path.
    dialog->SetPreview(m_background);
    dialog->PicturePath = m_plan->Image();
    dialog->edtName->setText(m_plan->Name);
    dialog->memDescription->setPlainText(m_plan->Description);
    if (dialog->exec() != QDialog::Accepted)
        return;
    QString error;
    // An unchanged picture is passed as an empty path; the preview's size goes along.
    if (!m_context.Document->SetPlanProperties(
            m_plan, dialog->edtName->text(), dialog->memDescription->toPlainText(),
            dialog->PictureChanged ? dialog->PicturePath : QString(), dialog->Preview().size(),
            &error))
        Prompts::instance().error(this, error);
}

void TfrmPlan::ClearPlan()
{
    if (!m_plan)
        return;
    // The selected object goes before the plan is emptied, so the panel stops referring to it.
    SelectObject(nullptr);
    m_context.Document->ClearPlan(m_plan);
}

void TfrmPlan::RemovePlan()
{
    if (!m_plan)
        return;
    // Kept aside because SetCurrentPlan clears m_plan before the removal.
    TPlan* plan = m_plan;
    SetCurrentPlan(nullptr);
    m_context.Document->RemovePlan(plan);
}

} // namespace nodiplan
