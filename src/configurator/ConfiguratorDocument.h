#pragma once

#include "DeviceProgress.h"
#include "DictionaryTree.h"
#include "FormulaEngine.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untDictionary.h"
#include "untProgressState.h"

#include <QList>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDataTransfer;
class TProcessCtrl;
class TTraceLines;

// One message of the configurator's journal: its kind (0 information, 1 warning, 2 error,
// 4 confirmation), the tree node it points at (none, or gone once the tree is rebuilt), and the
// texts of its message and object columns.
struct TJournalEntry
{
    quint8 Kind = 0;
    QPersistentModelIndex Node;
    QString MessageText;
    QString ObjectText;
};

// The configurator's document: the node parameter file being edited, its parameter tree, the
// message journal's entries, the serial port with the request runner, and the formula engine,
// with everything the main window does to them that needs no window: loading and saving the
// file, the value check, compiling the formulas, and the device operations (read all, write all,
// read and write the selected parameter, compare with the device) with their journal lines and
// exit codes.
//
// The windows attach to it: the main window's tree views Tree and follows the focused node, its
// journal grid mirrors the entries (OnMessage), the progress window shows Progress()
// and the terminal window gives its trace lines. The run mode, the exit code and the journal
// lines of its parts are its run context's (the program's when none is given; one of its own,
// interactive, when neither exists).
class TConfiguratorDocument
{
public:
    explicit TConfiguratorDocument(TProcessCtrl* processCtrl = nullptr);
    ~TConfiguratorDocument();
    TConfiguratorDocument(const TConfiguratorDocument&) = delete;
    TConfiguratorDocument& operator=(const TConfiguratorDocument&) = delete;

    // --- What the document owns -------------------------------------------------------------
    TDictionary Dictionary;
    TDictionaryTree Tree;
    QList<TJournalEntry> Messages;
    // The serial-port component and its capture, as the port menus set them.
    SerialPort Port;
    SerialCapture Capture{&Port};
    // The request runner over Capture and Dictionary; owned.
    TDataTransfer& Transfer() const { return *m_transfer; }
    // The formula operations over Dictionary's argument table.
    FormulaEngine Formulas;

    // --- What the windows give it (not owned; none is allowed) ------------------------------
    // The progress of the device operations, which the progress window shows.
    TProgressState& Progress() { return m_progress; }
    // The terminal's lines, handed to the link before every device operation.
    TTraceLines* TraceLines = nullptr;
    // A message was added (the journal grid shows it).
    std::function<void(const TJournalEntry&)> OnMessage;
    // The journal panel is to be shown or hidden.
    std::function<void(bool on)> OnShowMessagesPanel;
    // Modified changed (the Save command follows it).
    std::function<void(bool on)> OnModified;
    // The frames of the focused node are to be filled again (after a read).
    std::function<void()> OnRefreshFrames;

    // The run context the document and its parts run in; the journal lines its parts add there
    // come into Messages (pointing at the node being checked).
    TProcessCtrl* RunContext() const { return m_processCtrl; }

    // --- State -------------------------------------------------------------------------------
    QString FileName;
    QString RootName;
    bool Modified = false;
    bool ValueChanged = false;
    bool Loading = false;
    bool LastSaveOk = true;
    bool MessagesPanelVisible = false;

    void SetModified(bool on);
    void ShowMessagesPanel(bool on);
    void AddMessage(quint8 kind, const QModelIndex& node, const QString& text,
                    const QString& object);
    void ClearMessages();

    // The focused tree node (the root after every build) and its entry.
    QModelIndex FocusedNode() const { return m_focused; }
    void SetFocusedNode(const QModelIndex& node);
    TElement* SelectedElement() const { return Tree.Element(m_focused); }
    bool IsSelectedWritable() const;
    QModelIndex FindElementNode(const TElement* element) const
    {
        return Tree.FindElementNode(element);
    }

    // --- The file ----------------------------------------------------------------------------
    // Builds the tree from Dictionary; the root becomes focused.
    void BuildDictionaryTree();
    // Loads a node parameter file (as given, else from the program folder), rebuilds the tree,
    // logs "Открытие файла" (not in dialog mode) and checks every value. A file that is missing
    // leaves an empty data sheet; one that cannot be read also logs why, and the document then
    // refuses to save over it. True when the file was read.
    bool LoadFile(const QString& fileName);
    // Save: checks every value, then writes Dictionary into FileName. False, with nothing
    // written, when a value is in error ("Данные содержат ошибки", exit code 2) or the file
    // cannot be written.
    bool SaveFile();
    // Save as: likewise into another file, which becomes FileName.
    bool SaveFileAs(const QString& fileName);

    // --- The value check ---------------------------------------------------------------------
    bool CheckValue(const QModelIndex& node);
    bool CheckNode(const QModelIndex& node);
    bool CheckAllValues();
    // "Проверить все параметры".
    bool CheckClick();
    // Recompiles every formula of the tree into a freshly reset argument table, so that slots
    // are numbered by the formulas' order in the tree.
    bool CompileAllFormulas();

    // --- The device operations ---------------------------------------------------------------
    // Each shows the progress, builds its whole request list before anything is sent, runs it,
    // logs its line and sets its exit code: 0 done, 1 cancelled, 4 failed, 5 an answer that
    // could not be decoded, 2 a value or a list that cannot be sent (nothing is sent then).
    //
    // Reads every object of the tree, the argument table first when there are formulas; true
    // when the run went through and every answer was decoded.
    bool ReadAll();
    // Writes the table and every object of the tree that is not read-only (const ones too),
    // after recompiling the formulas and checking every value.
    bool WriteAll();
    // Reads the focused entry; a formula or the table is read with the table and every formula.
    bool ReadSelected();
    // Writes the focused entry after checking it (an array or record: every entry it sends); a
    // formula or the table is written with the table and every formula, recompiled, and is
    // refused when one of them does not compile. A read-only entry is refused with a box and
    // nothing else.
    bool WriteSelected();
    // Reads the device into a copy of the data sheet and logs every value that differs (integers
    // compare as numbers) and a table that differs (exit code 7); true when the run went through
    // and every answer was decoded, whatever was found.
    bool CompareWithDevice();
    // The answers of a read into a data sheet (Dictionary, or a copy of it): every answer is
    // decoded, also after one failed; true when all were. The argument table is emptied only
    // when the answers hold its slots; its reference counts then come from the formulas read
    // with it, or from the formulas' present codes when none was.
    bool DecodeReplies(TDictionary& dictionary, const QStringList& answers);
    // One answer: an argument-table slot, a piece of a formula (decoded into its text after the
    // end mark or the last word of the last piece), or the value of the object or of the
    // sub-entry with the answer's sub-index. A decoding error is logged on the entry's node.
    bool DecodeReply(TDictionary& dictionary, const QString& answer);

    // The commands of the menu and the tool bar, after the window has left the editor.
    void ReadVisibleClick();
    void WriteVisibleClick() { WriteAll(); }
    void ReadCurrentClick();
    void WriteCurrentClick() { WriteSelected(); }
    void CompareVisibleClick() { CompareWithDevice(); }

private:
    enum class Outcome
    {
        Done,
        Cancelled,
        Failed,
        NotBuilt, // the request list could not be built; nothing was sent
    };
    using Builder =
        std::function<bool(QStringList& list, const TElement*& culprit, QString& error)>;

    bool batch() const;
    void setExitCode(int code);
    bool dialogMode() const;
    void errorBox(const QString& text);
    // A value error before a write or save: the box (not in a batch run), exit code 2, the panel.
    void refuseData();
    // Shows the progress, builds the list and runs it; the progress stays shown.
    Outcome run(int operation, const Builder& build, QStringList* answers);
    void finish(int operation, Outcome outcome, const QModelIndex& node, const QString& object);
    // The end of a read: decodes the answers of a run that went through (exit code 0 with the
    // confirmation, or 5), finishes the operation and repaints the tree.
    bool finishRead(int operation, Outcome outcome, const QStringList& answers,
                    const QModelIndex& node, const QString& object);
    // Read lines of every object node, the argument table first when there are formulas.
    bool buildReadAll(QStringList& list, const TElement*& culprit, QString& error) const;
    // Appends the read or write lines of every object node whose entry it takes, in tree order.
    bool addNodeRequests(bool write, const std::function<bool(const TElement&)>& take,
                         QStringList& list, const TElement*& culprit, QString& error) const;
    // The node that shows an entry of this data sheet or of a copy of it.
    QModelIndex nodeFor(const TDictionary& dictionary, const TElement* element) const;
    QString objectName(const TElement* element, const TDictionary& dictionary) const;
    void decodeError(const QString& text, const TDictionary& dictionary, const TElement* element);
    bool decodeFormulaPiece(TDictionary& dictionary, TIndex& object, quint8 subIndex,
                            const QString& data);
    bool checkWrittenSubs(const QModelIndex& node);
    // Applies the formula of a node's entry through the hidden editor; the node gets its icon.
    bool applyFormula(const QModelIndex& node, bool tableWasReset);

    // The context given or the program's; owned only when there was neither.
    std::unique_ptr<TProcessCtrl> m_ownProcessCtrl;
    TProcessCtrl* m_processCtrl;
    // The run context's journal comes into this document's.
    QMetaObject::Connection m_journalLink;
    QMetaObject::Connection m_panelLink;
    std::unique_ptr<TDataTransfer> m_transfer;
    TProgressState m_progress;
    // The hidden editor formulas that are not on screen are compiled with.
    FormulaLine m_hiddenEditor;
    QPersistentModelIndex m_focused;
    // The node whose check or formula is running; the formula engine's journal lines point at it.
    QPersistentModelIndex m_checkedNode;
    // The file named by FileName exists but could not be read.
    bool m_unreadFile = false;
};
