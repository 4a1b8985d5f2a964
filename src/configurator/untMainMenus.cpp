// The configurator main window's menus and tool bars: their construction, and the items the
// run's dialog and debug modes show and hide.

#include "untMain.h"

#include "ConfiguratorDocument.h"
#include "MainWindowPictures.h"
#include "PortMenus.h"
#include "Winspinedit.h"
#include "untCommandLine.h"
#include "untDataTransfer.h"
#include "untTerminal.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <tuple>

namespace nodiconf {

namespace {

// Adds a menu item and gives it an object name. findChild finds the item later by that name: in
// setItemVisible, setItemEnabled, the terminal toggle and the tool bar's forwarding loop. The
// default empty shortcut leaves the action without one.
QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                 const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// Adds a tool bar button with its picture, and uses the hint as both its text and its tool tip.
// showDialogItems and showDebugItems look the button up by its object name. A checkable button
// keeps a checked state of its own, apart from its menu item's.
QAction* addButton(QToolBar* bar, const char* name, const char* icon, const QString& hint,
                   bool checkable = false)
{
    QAction* action = bar->addAction(MainWindowPicture(icon), hint);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setCheckable(checkable);
    return action;
}

} // namespace

// Builds the menu bar's four menus. It must run before buildToolBars, whose forwarding loop finds
// these items by name. m_portMenus must already exist, since the last lines use it without a
// check.
void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));

    QMenu* file = bar->addMenu(QStringLiteral("&Файл"));
    QAction* open =
        addItem(file, "mnuMain_Open", QStringLiteral("&Открыть..."), QKeySequence("Ctrl+O"));
    connect(open, &QAction::triggered, this, &TfrmMain::mnuMain_OpenClick);
    QAction* save =
        addItem(file, "mnuMain_Save", QStringLiteral("&Сохранить"), QKeySequence("Ctrl+S"));
    connect(save, &QAction::triggered, this, &TfrmMain::mnuMain_SaveClick);
    QAction* saveAs = addItem(file, "mnuMain_SaveAs", QStringLiteral("Сохранить &как..."),
                              QKeySequence("Ctrl+Alt+S"));
    connect(saveAs, &QAction::triggered, this, &TfrmMain::mnuMain_SaveAsClick);
    file->addSeparator();
    QAction* exit = addItem(file, "mnuMain_Exit", QStringLiteral("В&ыход"));
    // QWidget::close sends the window a close event, so the window's own close handling still runs
    // on Exit.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = bar->addMenu(QStringLiteral("&Вид"));
    QAction* expand = addItem(view, "mnuMain_Expand",
                              QStringLiteral("&Развернуть дерево элементов"), QKeySequence("F3"));
    connect(expand, &QAction::triggered, this, &TfrmMain::mnuMain_ExpandClick);
    QAction* collapse = addItem(view, "mnuMain_Collapse",
                                QStringLiteral("&Свернуть дерево элементов"), QKeySequence("F4"));
    connect(collapse, &QAction::triggered, this, &TfrmMain::mnuMain_CollapseClick);
    view->addSeparator();
    QAction* msgs =
        addItem(view, "mnuMain_Msgs", QStringLiteral("&Журнал сообщений"), QKeySequence("Ctrl+L"));
    msgs->setCheckable(true);
    // The toggle goes by the panel's real visibility, not by the item's check mark, so each click
    // flips what is on screen even if the mark has drifted from it.
    connect(msgs, &QAction::triggered, this,
            [this] { ShowMessagesPanel(!MessagesPanelVisible()); });
    QAction* terminal =
        addItem(view, "mnuMain_Terminal", QStringLiteral("Терминал"), QKeySequence("Ctrl+T"));
    terminal->setCheckable(true);
    connect(terminal, &QAction::triggered, this, [this] {
        // With no terminal window, a click only flips the item's own check mark, which triggering
        // a checkable action does before this handler runs.
        if (!m_terminal)
            return;
        // After the toggle, both the menu item and the tool bar button are set to the terminal's
        // actual visibility. This keeps the two in step whichever of them was clicked.
        if (m_terminal->isVisible())
            m_terminal->close();
        else
            m_terminal->show();
        // The terminal's own signal checks the item when it is shown.
        for (const char* name : {"mnuMain_Terminal", "tlbtnTerminal"})
            if (auto* item = findChild<QAction*>(QLatin1String(name)))
                item->setChecked(m_terminal->isVisible());
    });

    QMenu* action = bar->addMenu(QStringLiteral("&Действие"));
    addItem(action, "mnuMain_Check", QStringLiteral("П&роверить все параметры"),
            QKeySequence("F7"));
    addItem(action, "mnuMain_ClearMsgs", QStringLiteral("&Очистить журнал сообщений"),
            QKeySequence("Ctrl+Del"));
    action->addSeparator();
    addItem(action, "mnuMain_CompareVisible", QStringLiteral("&Сравнить данные в файле и приборе"),
            QKeySequence("Shift+F7"));
    addItem(action, "mnuMain_ReadCurrent", QStringLiteral("Пр&очитать выбранные данные с прибора"),
            QKeySequence("Shift+F5"));
    addItem(action, "mnuMain_ReadVisible", QStringLiteral("Про&читать все данные с прибора"),
            QKeySequence("F5"));
    addItem(action, "mnuMain_WriteCurrent", QStringLiteral("З&аписать выбранные данные в прибор"),
            QKeySequence("Shift+F9"));
    addItem(action, "mnuMain_WriteVisible", QStringLiteral("&Записать все данные в прибор"),
            QKeySequence("F9"));
    // The port menus are filled again each time the Action menu is about to open. m_portMenus is
    // the connection's context object, so the connection ends if it is destroyed first.
    connect(action, &QMenu::aboutToShow, m_portMenus, [this] { m_portMenus->Fill(); });

    QMenu* link = bar->addMenu(QStringLiteral("Свя&зь"));
    link->setObjectName(QStringLiteral("mnuMain_Connection"));
    // The port menus add their own entries into this menu. Like the items, the menu has an object
    // name, so it can be looked up.
    m_portMenus->AddMenus(link);
}

// Builds the main, debug and port tool bars. It relies on buildMenus having run already: the
// forwarding loop silently skips any pair whose menu item is missing.
void TfrmMain::buildToolBars()
{
    tlbMain = addToolBar(QStringLiteral("tlbMain"));
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    // Pictures alone, the captions as hints: the bar fits beside the port's at 1,024 pixels.
    tlbMain->setIconSize(QSize(24, 24));
    tlbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addButton(tlbMain, "tlbtnOpen", "open", QStringLiteral("Открыть..."));
    // Only Save calls the slot directly rather than forwarding to its menu item. Either way,
    // mnuMain_SaveClick runs once per click.
    QAction* save = addButton(tlbMain, "tlbtnSave", "save", QStringLiteral("Сохранить"));
    connect(save, &QAction::triggered, this, &TfrmMain::mnuMain_SaveClick);
    addButton(tlbMain, "tlbtnSaveAs", "saveas", QStringLiteral("Сохранить как..."));
    tlbMain->addSeparator();
    addButton(tlbMain, "tlbtnExpand", "expand", QStringLiteral("Развернуть дерево элементов"));
    addButton(tlbMain, "tlbtnCollapse", "collapse", QStringLiteral("Свернуть дерево элементов"));
    addButton(tlbMain, "tlbtnMsgs", "msgs", QStringLiteral("Журнал сообщений"), true);
    // The terminal button starts hidden, and only showDebugItems(true) shows it.
    addButton(tlbMain, "tlbtnTerminal", "terminal", QStringLiteral("Терминал"), true)
        ->setVisible(false);
    tlbMain->addSeparator();
    addButton(tlbMain, "tlbtnCheck", "check", QStringLiteral("Проверить все параметры"));
    addButton(tlbMain, "tlbtnClearMsgs", "clearmsgs", QStringLiteral("Очистить журнал сообщений"));
    tlbMain->addSeparator();
    addButton(tlbMain, "tlbtnCompareVisible", "compare",
              QStringLiteral("Сравнить данные в файле и приборе"));
    addButton(tlbMain, "tlbtnReadCurrent", "readcurrent",
              QStringLiteral("Прочитать выбранные данные с прибора"));
    addButton(tlbMain, "tlbtnReadVisible", "readvisible",
              QStringLiteral("Прочитать все данные с прибора"));
    addButton(tlbMain, "tlbtnWriteCurrent", "writecurrent",
              QStringLiteral("Записать выбранные данные в прибор"));
    addButton(tlbMain, "tlbtnWriteVisible", "writevisible",
              QStringLiteral("Записать все данные в прибор"));

    // Each button runs the menu item of the same role.
    for (auto [button, item] :
         {std::pair{"tlbtnOpen", "mnuMain_Open"}, std::pair{"tlbtnSaveAs", "mnuMain_SaveAs"},
          std::pair{"tlbtnExpand", "mnuMain_Expand"},
          std::pair{"tlbtnCollapse", "mnuMain_Collapse"}, std::pair{"tlbtnMsgs", "mnuMain_Msgs"},
          std::pair{"tlbtnTerminal", "mnuMain_Terminal"}}) {
        // findChild searches every descendant of the window, so the name alone finds both the menu
        // items under the menu bar and the buttons under the tool bar.
        auto* from = findChild<QAction*>(QLatin1String(button));
        auto* to = findChild<QAction*>(QLatin1String(item));
        // A click triggers the menu item, and the item's own handler then runs. For the checkable
        // Msgs and Terminal pairs, this also flips the menu item's check mark.
        if (from && to)
            connect(from, &QAction::triggered, to, &QAction::trigger);
    }

    tlbDebug = addToolBar(QStringLiteral("tlbDebug"));
    tlbDebug->setObjectName(QStringLiteral("tlbDebug"));
    // Each tuple holds the address of a member pointer, so the loop stores each new edit straight
    // into wseCtrlr, wseBus or wseNode. The tool bar parents the edits. Their range, 0 to 255,
    // fits the one byte each transfer field is given below.
    for (auto [edit, name, hint] :
         {std::tuple{&wseCtrlr, "wseCtrlr", "АСК"}, std::tuple{&wseBus, "wseBus", "Шлейф"},
          std::tuple{&wseNode, "wseNode", "Узел"}}) {
        *edit = new TWinSpinEdit(tlbDebug);
        (*edit)->setObjectName(QLatin1String(name));
        (*edit)->setToolTip(QString::fromUtf8(hint));
        (*edit)->SetMinValue(0);
        (*edit)->SetMaxValue(255);
        // Room for an address and the arrows, no more: the port's bar stays beside them.
        (*edit)->setFixedWidth((*edit)->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
                               32);
        tlbDebug->addWidget(*edit);
    }
    // Each edit writes its value into the document's transfer settings as soon as its text
    // changes, and the change is dropped while there is no document. The mask keeps the low byte:
    // 255 stays 0xFF.
    connect(wseCtrlr, &QLineEdit::textChanged, this, [this] {
        if (m_document)
            m_document->Transfer().Controller = quint8(wseCtrlr->Value() & 0xFF);
    });
    connect(wseBus, &QLineEdit::textChanged, this, [this] {
        if (m_document)
            m_document->Transfer().Bus = quint8(wseBus->Value() & 0xFF);
    });
    connect(wseNode, &QLineEdit::textChanged, this, [this] {
        if (m_document)
            m_document->Transfer().Node = quint8(wseNode->Value() & 0xFF);
    });
    // The debug bar stays hidden until showDebugItems(true) shows it.
    tlbDebug->setVisible(false);

    QToolBar* port = addToolBar(QStringLiteral("tlbComPort"));
    port->setObjectName(QStringLiteral("tlbComPort"));
    // The port menus fill this bar with their own controls.
    m_portMenus->AddButtons(port);
}

// When true, the two menu items are both hidden and disabled, but their buttons are only hidden.
// When false, both are shown again and the items enabled.
void TfrmMain::showDialogItems(bool dialog)
{
    // One file only: no Open and no Save As.
    for (const char* item : {"mnuMain_Open", "mnuMain_SaveAs"}) {
        setItemVisible(QLatin1String(item), !dialog);
        setItemEnabled(QLatin1String(item), !dialog);
    }
    for (const char* button : {"tlbtnOpen", "tlbtnSaveAs"})
        setItemVisible(QLatin1String(button), !dialog);
}

// Switches the debug address bar, the terminal button and the terminal menu item together. It
// dereferences tlbDebug, so buildToolBars must have run first.
void TfrmMain::showDebugItems(bool debug)
{
    tlbDebug->setVisible(debug);
    setItemVisible(QStringLiteral("tlbtnTerminal"), debug);
    setItemVisible(QStringLiteral("mnuMain_Terminal"), debug);
    setItemEnabled(QStringLiteral("mnuMain_Terminal"), debug);
}

// Looks the name up among actions first, then among widgets, searching all descendants; a name
// found in neither is ignored. For example, "tlbDebug" matches no action, so the tool bar widget
// of that name is shown or hidden.
void TfrmMain::setItemVisible(const QString& objectName, bool visible)
{
    if (auto* action = findChild<QAction*>(objectName))
        action->setVisible(visible);
    else if (auto* widget = findChild<QWidget*>(objectName))
        widget->setVisible(visible);
}

// Uses the same lookup order as setItemVisible, applied to the enabled state.
void TfrmMain::setItemEnabled(const QString& objectName, bool enabled)
{
    if (auto* action = findChild<QAction*>(objectName))
        action->setEnabled(enabled);
    else if (auto* widget = findChild<QWidget*>(objectName))
        widget->setEnabled(enabled);
}

} // namespace nodiconf
