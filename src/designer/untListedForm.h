#pragma once

// The base of the designer's document windows (structure windows, plan windows, the component
// palette): separate top-level windows, each listed in the main window's Window menu for as long
// as it lives. A closed document window is destroyed.
//
// A document window follows the designer's document: what the document tells has changed reaches
// the window through the hooks below, in the order the windows were made (the Window menu's); a
// window kind answers the ones that concern it and leaves the others empty.

#include <QPointer>
#include <QWidget>

class QToolButton;
class TPortMenus;

namespace nodiplan {

class TAddrNode;
class TDesignerDocument;
class TfrmMain;

class TListedForm : public QWidget
{
    Q_OBJECT

public:
    // The caption gets " [number]" when the number is greater than 1; the window adds itself to
    // the main window's Window menu, with the picture of the image index beside it.
    TListedForm(TfrmMain* mainForm, const QString& caption, int imageIndex, unsigned number);
    ~TListedForm() override;

    int ImageIndex = -1;

    // The port's name on a window's port button. A name too long for the room that the
    // window's main tool bar leaves beside its port tool bar (such as an emulator's
    // pseudo-terminal path) shows only its end after an ellipsis, so that no tool button goes
    // behind the tool bar's overflow button; the button's hint then holds the whole name. The
    // caption follows the window's width.
    static void ShowPortName(QToolButton* button, const QString& name);

    // The document's news: a structure window rebuilds or refreshes its view and renames a node
    // (StructureChanged, NodeRenamed); a plan window refreshes its plans (PlansChanged).
    virtual void RefreshView(bool /*rebuildTree*/) {}
    virtual void UpdateNodeCaption(TAddrNode* /*node*/) {}
    virtual void RefreshPlans(bool /*rebuildPlanList*/) {}

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The menu item goes; descendants that handle their closing end by calling this.
    virtual void FormClose();
    void FormActivate();
    // From now on the document's news reach the hooks (none: no document).
    void FollowDocument(TDesignerDocument* document);
    // Puts the window below the main window's strip, `left` pixels right of its left edge, the
    // window of each further number a step lower and further right, and narrows or shortens it
    // where its frame would reach beyond the screen's right or bottom edge.
    void PlaceBelowMainForm(int left, unsigned number);
    TfrmMain* MainForm() const { return m_mainAlive ? m_main : nullptr; }
    // The port and rate choice of a window that talks to devices, with the designer's pictures:
    // the submenus "<menuPrefix>_SelectPort" and "<menuPrefix>_Baudrate" (rate items
    // "<menuPrefix>_br<rate>"), the pop-up rate items "pmiBaudrate_<rate>", the buttons dropping
    // their menus down, the port's name shown by ShowPortName and the ports listed again each
    // time the port pop-up opens.
    TPortMenus* MakePortMenus(const QString& menuPrefix);

private:
    // The width the port button's caption may take: what the main tool bar ("tlbMain") and the
    // rest of the port tool bar ("tlbComPort") leave of the window's width.
    int portCaptionRoom(const QToolButton* button) const;
    static void fitPortName(QToolButton* button);
    void fitPortNames();

    TfrmMain* m_main;
    // The main window may go first at the program's end.
    QPointer<QObject> m_mainAlive;
    bool m_listed = false;
};

} // namespace nodiplan
