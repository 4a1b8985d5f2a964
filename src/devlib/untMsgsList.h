#pragma once

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <deque>

#include "MessageKinds.h"
#include "TMultiGrid.h"
#include <QAbstractItemView>

// One message of the journal: its kind, the entry of the parameter tree it is about, and the
// texts of its message and object columns.
//
// The parameter tree is rebuilt whenever a file is loaded while the journal keeps its messages,
// so the entry is held as a persistent index of the tree's model: it becomes invalid as soon as
// its node is removed or the tree is rebuilt, and an old message then points nowhere.
class TEditorMsg
{
public:
    TEditorMsg(int kind, const QPersistentModelIndex& node, const QString& messageText,
               const QString& objectText);
    TEditorMsg(int kind, const QString& messageText);

    int Kind = 0;
    QPersistentModelIndex Node;
    QString ObjectText;
    QString MessageText;
};

// The message journal of a main window: fills its grid (one row per message under the header
// row) and owns the messages.
//
// The configurator's journal has four columns (time, kind, message, object) and centres its
// cells; the journal reader's has no object column and left-aligns them.
class TMsgsList : public TMessageKinds
{
public:
    enum class Columns
    {
        WithObject,    // time, kind, message, object
        WithoutObject, // time, kind, message
    };

    // Writes the header texts of the grid (not owned; it must outlive the journal).
    explicit TMsgsList(TMultiGrid* grid, Columns columns = Columns::WithObject);
    ~TMsgsList();
    TMsgsList(const TMsgsList&) = delete;
    TMsgsList& operator=(const TMsgsList&) = delete;

    // Gives a grid the settings of a journal grid: columns and their widths, two rows, no
    // fixed column, row selection, read-only, tool tips, centred cells. The main windows' forms
    // call it for their mgdMsgs before the journal is made.
    static void SetupGrid(TMultiGrid* grid, Columns columns);

    // Appends a message: a new last row (the first message after creation or Clear takes row 1,
    // which the grid already has), the time of day, the kind in its colour, the texts; the row
    // becomes current (in an update: at its end). Sets the program-wide long time format to
    // hours and minutes.
    // The entry is taken as a persistent index (a caller that keeps one hands it on as it is).
    void AddMessage(quint8 kind, const QPersistentModelIndex& node, const QString& messageText,
                    const QString& objectText);
    // The journal reader's form: no entry, no object text.
    void AddMessage(int kind, const QString& messageText);

    // Many messages in one go: between BeginUpdate and the matching EndUpdate every message gets
    // its row at once, but none becomes current; the outermost EndUpdate makes the last row
    // current (and scrolls to it) once. Moving to each new row lays out every row of the grid,
    // so a check that logs thousands of lines would take time by the square of the journal. The
    // lines of one update show the time of its first line.
    void BeginUpdate();
    void EndUpdate();

    // The message at a 0-based position in order of arrival (grid row r shows message r - 1);
    // none for a position out of range.
    const TEditorMsg* GetMessage(int position) const;
    int Count() const { return int(Messages.size()); }
    // Deletes every message; the grid goes back to the header row and one empty row.
    void Clear();

    // The parameter tree (not owned) whose entry a double-clicked message focuses; none leaves
    // double-clicks without effect.
    void SetNodeView(QAbstractItemView* view) { m_nodeView = view; }
    // Focuses and selects the tree entry of the message shown in a grid row; false, with the
    // tree untouched, when the row shows no message, the message has no entry or its entry is
    // gone (the tree was rebuilt since), or the entry belongs to another tree.
    bool FocusMessageNode(int gridRow);

    // The kind cell's text and font colour.
    static QString KindText(int kind);
    static QColor KindColor(int kind);

    TMultiGrid* Grid() const { return m_grid; }
    bool HasObjectColumn() const { return m_columns == Columns::WithObject; }

private:
    void append(TEditorMsg&& message);
    // Makes the grid's last row current, in the column that is current.
    void moveToLastRow();

    // In order of arrival. Kept by value in blocks: a check that logs tens of thousands of lines
    // makes no allocation per line for them, and a message keeps its address while it exists.
    std::deque<TEditorMsg> Messages;
    QPointer<TMultiGrid> m_grid;
    Columns m_columns;
    QPointer<QAbstractItemView> m_nodeView;
    QMetaObject::Connection m_doubleClick;
    int m_updates = 0;
    // A message came during an update: the last row is to be made current at its end.
    bool m_movePending = false;
    // The time text of the lines of the update under way (null before its first line).
    QString m_updateTime;
};
