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

#include <functional>

class QAction;
class QMenu;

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

    // The document's news: a structure window rebuilds or refreshes its view and renames a node
    // (StructureChanged, NodeRenamed); a plan window refreshes its plans (PlansChanged).
    virtual void RefreshView(bool /*rebuildTree*/) {}
    virtual void UpdateNodeCaption(TAddrNode* /*node*/) {}
    virtual void RefreshPlans(bool /*rebuildPlanList*/) {}

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The menu item goes; descendants that handle their closing end by calling this.
    virtual void FormClose();
    void FormActivate();
    // From now on the document's news reach the hooks (none: no document).
    void FollowDocument(TDesignerDocument* document);
    // Puts the window below the main window's strip, `left` pixels right of its left edge, the
    // window of each further number a step lower and further right, and narrows it where it
    // would reach beyond the screen's right edge.
    void PlaceBelowMainForm(int left, unsigned number);
    TfrmMain* MainForm() const { return m_mainAlive ? m_main : nullptr; }
    // Fills a rate menu with the line rates, one checkable item each (named the prefix and the
    // rate), 115200 checked; a chosen item is handed to `chosen`.
    void AddRateItems(QMenu* menu, const QString& namePrefix,
                      const std::function<void(QAction*)>& chosen);

private:
    TfrmMain* m_main;
    // The main window may go first at the program's end.
    QPointer<QObject> m_mainAlive;
    bool m_listed = false;
};

} // namespace nodiplan
