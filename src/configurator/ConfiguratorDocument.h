#pragma once

#include "DeviceProgress.h"
#include "DictionaryTree.h"
#include "FileStamp.h"
#include "FormulaEngine.h"
#include "ProgressState.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untDictionary.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TProcessCtrl;
class TTraceLines;

namespace nodiconf {

class TDataTransfer;
class TReplyDecoder;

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

} // namespace nodiconf

// Its members only point at shared data: the journal, grown by tens of thousands of lines a
// check, moves its entries as bytes rather than copying and destroying each one, which would
// touch every line the journal keeps.
Q_DECLARE_TYPEINFO(nodiconf::TJournalEntry, Q_RELOCATABLE_TYPE);

namespace nodiconf {

// The configurator's document: the node parameter file being edited, its parameter tree, the
// message journal's entries, the serial port with the request runner, the formula engine and the
// progress of the device operations, with everything the main window does to them that needs no
// window. Its work is kept in three places: the file and the value check
// (ConfiguratorDocument.cpp), the device operations (DocumentOperations.cpp) and the decoding of
// the device's answers (TReplyDecoder).
//
// The document holds its state; windows read it through the accessors, change it through the
// operations and setters, and follow it by the signals: the main window's tree views Tree() and
// follows the focused node, its journal grid shows each message (MessagesAdded), the progress
// window shows Progress() and the terminal window gives its trace lines. The run mode, the exit
// code, the journal lines and the error boxes of its parts are its run context's (one of its
// own, interactive, when none is given): the document and its parts never show a box, they want
// one through the context (TProcessCtrl::ErrorBoxWanted), the link through its own signal
// (TConnection::PortUnavailable) and the progress through the progress state's, and the windows
// show them. How documents and windows talk: docs/documents-and-windows.md.
class TConfiguratorDocument : public QObject
{
    Q_OBJECT

public:
    explicit TConfiguratorDocument(TProcessCtrl* processCtrl = nullptr, QObject* parent = nullptr);
    ~TConfiguratorDocument() override;

    // --- What the document owns -------------------------------------------------------------
    TDictionary& Dictionary() { return m_dictionary; }
    const TDictionary& Dictionary() const { return m_dictionary; }
    TDictionaryTree& Tree() { return m_tree; }
    const TDictionaryTree& Tree() const { return m_tree; }
    const QList<TJournalEntry>& Messages() const { return m_messages; }
    // The serial-port component, as the port menus set it.
    SerialPort& Port() { return m_port; }
    // The request runner over the port and the data sheet; owned.
    TDataTransfer& Transfer() const { return *m_transfer; }
    // The formula operations over the data sheet's argument table.
    FormulaEngine& Formulas() { return m_formulas; }
    // The progress of the device operations, which the progress window shows.
    TProgressState& Progress() { return m_progress; }
    // The run context the document and its parts run in; the journal lines its parts add there
    // come into Messages (pointing at the node being checked).
    TProcessCtrl* RunContext() const { return m_processCtrl; }

    // --- What the windows give it (not owned; none is allowed) ------------------------------
    // The terminal's lines, handed to the link before every device operation.
    void SetTraceLines(TTraceLines* lines) { m_traceLines = lines; }
    // Whether a save may replace a file that another program has written since this document
    // read or saved it (the text says which file and what is lost); true for yes. Without one,
    // such a save writes nothing.
    using ReplaceQuestion = std::function<bool(const QString& text)>;
    void SetReplaceQuestion(ReplaceQuestion ask) { m_askReplace = std::move(ask); }

    // --- The argument catalogue ---------------------------------------------------------------
    // Opens the catalogue at the path (as given, else in the program folder); see
    // FormulaEngine::InitData.
    bool OpenCatalogue(const QString& path);
    void CloseCatalogue();

    // --- State -------------------------------------------------------------------------------
    QString FileName() const { return m_fileName; }
    // The tree root's text; empty: the data sheet's node name. Taken at the next build.
    QString RootName() const { return m_rootName; }
    void SetRootName(const QString& name) { m_rootName = name; }
    bool Modified() const { return m_modified; }
    void SetModified(bool on);
    // A value has been edited since it was last checked (the check then tests its limits).
    bool ValueChanged() const { return m_valueChanged; }
    void SetValueChanged(bool on) { m_valueChanged = on; }
    bool Loading() const { return m_loading; }
    // The last save went through (or none failed since the file was opened).
    bool LastSaveOk() const { return m_lastSaveOk; }
    void SetLastSaveOk(bool ok) { m_lastSaveOk = ok; }
    bool MessagesPanelVisible() const { return m_messagesPanelVisible; }

    void ShowMessagesPanel(bool on);
    // A line about a node that a command under way has logged already (the same kind, text and
    // object) is not logged again.
    void AddMessage(quint8 kind, const QModelIndex& node, const QString& text,
                    const QString& object);
    void ClearMessages();

    // One command of the user's while it lives: what is being typed taken over, then the command
    // itself. A command may meet one failure more than once (the value taken over is checked,
    // then checked again with every other one; a write compiles every formula, then checks every
    // value): each failure is said once. The window opens one for each command; they nest.
    class Command
    {
    public:
        explicit Command(TConfiguratorDocument& document);
        ~Command();
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

    private:
        TConfiguratorDocument& m_document;
    };

    // The focused tree node (the root after every build) and its entry.
    QModelIndex FocusedNode() const { return m_focused; }
    void SetFocusedNode(const QModelIndex& node);
    TElement* SelectedElement() const { return m_tree.Element(m_focused); }
    bool IsSelectedWritable() const;
    QModelIndex FindElementNode(const TElement* element) const
    {
        return m_tree.FindElementNode(element);
    }

    // --- The file ----------------------------------------------------------------------------
    // Builds the tree from the data sheet; the root becomes focused.
    void BuildDictionaryTree();
    // Loads a node parameter file (as given, else from the program folder), rebuilds the tree,
    // logs "Открытие файла" (not in dialog mode) and checks every value. A file that is missing
    // leaves an empty data sheet; one that cannot be read also logs why, and the document then
    // refuses to save over it. True when the file was read.
    bool LoadFile(const QString& fileName);
    // Open: loads another file, all or nothing. A file that cannot be read changes nothing: the
    // file open before, its tree and its state stay, and the journal says why (not in dialog
    // mode the "Открытие файла" line comes first, as for every load). True when it was read.
    bool OpenFile(const QString& fileName);
    // The value check before a save: false, with "Данные содержат ошибки" (a box when
    // interactive), exit code 2 and the last save marked as failed, when a value is in error.
    bool CheckBeforeSave();
    // Save: checks every value, then writes the data sheet into FileName. False, with nothing
    // written, when a value is in error ("Данные содержат ошибки", exit code 2) or the file
    // cannot be written. A file that another program has written since it was read or saved
    // here (its size or its bytes differ) is replaced only when the replace question says yes;
    // else nothing is written and the save counts as not done (LastSaveOk false).
    bool SaveFile();
    // Save as: likewise into another file, which becomes FileName.
    bool SaveFileAs(const QString& fileName);
    // The save after a batch read: writes the data sheet into FileName without a value check
    // (the values are the device's own). A file that cannot be written is an error in the
    // journal and exit code 4, its text kept as the run's BatchFailure(); characters written as
    // "?" are said in the journal. So is a file that another program has written since the run
    // read it, which keeps that work. True when written.
    bool SaveValuesRead();
    // The text of what a batch run met that its exit code does not name by itself (the values
    // read were not saved, exit code 4 as for a transfer error: the file could not be written,
    // with the system's reason, or another program had written it meanwhile); empty otherwise.
    // The program hands it to the designer (BatchMessage).
    QString BatchFailure() const { return m_batchFailure; }

    // --- The value check ---------------------------------------------------------------------
    bool CheckValue(const QModelIndex& node);
    bool CheckNode(const QModelIndex& node);
    // Applies the formula of a node's entry from an editor that shows it (the formula editor's):
    // compiles it when it is marked as changed, writes the normal text back into the editor or
    // marks the error there; the node gets its icon.
    bool ApplyFormula(const QModelIndex& node, FormulaEdit& edit);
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
    // The answers of a read into a data sheet (this document's, or a copy of it); see
    // TReplyDecoder. A decoding error is logged on the entry's node.
    bool DecodeReplies(TDictionary& dictionary, const QStringList& answers);
    bool DecodeReply(TDictionary& dictionary, const QString& answer);

    // --- A batch run ---------------------------------------------------------------------------
    // The operation of a batch start: a read of every parameter, saved into FileName without a
    // value check when it went through (a file that cannot be saved: exit code 4 with the line),
    // or a write. Nothing escapes it: a run that broke off ends with exit code 4. A "-port" that
    // names no port listed (given) sends nothing at all: exit code 4 with the line.
    void RunBatch(const std::optional<QString>& portNotListed = std::nullopt);
    // A batch start without a node file to work on ("-open" naming no file, or a folder, or no
    // file named at all): the journal says why and the exit code is 2. A batch run has nobody
    // to answer the open dialog, and its caller waits for it.
    void RefuseBatchWithoutFile(const std::optional<QString>& openNotFound);

    // The commands of the menu and the tool bar, after the window has left the editor.
    void ReadVisibleClick();
    void WriteVisibleClick() { WriteAll(); }
    void ReadCurrentClick();
    void WriteCurrentClick() { WriteSelected(); }
    void CompareVisibleClick() { CompareWithDevice(); }

signals:
    // Messages were added to the journal (the journal grid shows them), in order: each one as it
    // comes, or the lines of an operation that may log thousands (a check of every value, the
    // compiling of every formula, a compare, the decoding of a read) a few hundred together, the
    // last of them at its end.
    void MessagesAdded(const QList<TJournalEntry>& entries);
    // Such an operation begins (true) or ends (false) giving its lines in parts: a journal grid
    // shows them as one update, and moves to the newest line once, at the end.
    void MessageBatchRunning(bool running);
    // The journal panel is to be shown or hidden.
    void MessagesPanelRequested(bool on);
    // Modified was set (the Save command follows it).
    void ModifiedChanged(bool on);
    // The frames of the focused node are to be filled again (after a read).
    void FramesOutdated();
    // The data sheet's objects are about to be replaced (a file is loaded): nothing may keep an
    // entry of it past this signal.
    void DataAboutToChange();

private:
    enum class Outcome
    {
        Done,
        Cancelled,
        Failed,
        NotBuilt, // the request list could not be built; nothing was sent
    };
    // The object column of a line about no object.
    static inline const QString NoObject = QStringLiteral("-");

    using Builder =
        std::function<bool(QStringList& list, const TElement*& culprit, QString& error)>;

    // Holds back MessagesAdded while it lives: the lines added meanwhile are given a few hundred
    // together (while the nodes and texts they hold are still in the processor's cache, which
    // for tens of thousands of lines given at the end they are not), the rest when the outermost
    // one ends.
    class MessageBatch
    {
    public:
        explicit MessageBatch(TConfiguratorDocument& document);
        ~MessageBatch();
        MessageBatch(const MessageBatch&) = delete;
        MessageBatch& operator=(const MessageBatch&) = delete;

    private:
        TConfiguratorDocument& m_document;
    };

    // Gives the lines held back since the last ones given.
    void giveHeldMessages();
    static constexpr qsizetype kHeldLines = 256;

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
    // Logs what differs between the data sheet and the device's copy of it; true when nothing.
    bool logDifferences(const TDictionary& device);
    // The decoder of answers into this data sheet or a copy of it; its errors go to the journal.
    TReplyDecoder decoderFor(TDictionary& dictionary);
    // The node that shows an entry of this data sheet or of a copy of it.
    QModelIndex nodeFor(const TDictionary& dictionary, const TElement* element) const;
    QString objectName(const TElement* element, const TDictionary& dictionary) const;
    void decodeError(const QString& text, const TDictionary& dictionary, const TElement* element);
    bool checkWrittenSubs(const QModelIndex& node);
    // Applies the formula of a node's entry through the hidden editor; the node gets its icon.
    bool applyFormula(const QModelIndex& node, bool tableWasReset, FormulaEdit& edit);
    // Makes a data sheet read (or an empty one) the document's, under that file name, with a new
    // tree; the other gets the former objects.
    void install(TDictionary& fresh, const QString& fileName);
    // The journal lines and the value check after a load; an error names why it was not read.
    void logLoad(const QString& fileName, const QString& error);
    // Whether the file was written by another program since this document read or saved it.
    bool changedOnDisk(const QString& fileName) const;

    // The context given; owned only when none was given.
    std::unique_ptr<TProcessCtrl> m_ownProcessCtrl;
    TProcessCtrl* m_processCtrl;
    TDictionary m_dictionary;
    TDictionaryTree m_tree;
    QList<TJournalEntry> m_messages;
    // Open message batches, and the first message they hold back.
    int m_messageBatches = 0;
    qsizetype m_heldFrom = 0;
    // The journal panel was asked to show during the batch under way: nothing can hide it before
    // the batch ends, so a check with thousands of errors asks the window once.
    bool m_panelShownInBatch = false;
    // Open commands, and the lines they have logged, from m_commandFrom in the journal on: for
    // each node, its last line's index plus one (0: none yet), and for each line, the index of
    // the line before it about the same node (-1: none).
    int m_commands = 0;
    qsizetype m_commandFrom = 0;
    QHash<const void*, qsizetype> m_lastLineOfNode;
    std::vector<qsizetype> m_earlierLineOfNode;
    SerialPort m_port;
    SerialCapture m_capture{&m_port};
    std::unique_ptr<TDataTransfer> m_transfer;
    FormulaEngine m_formulas;
    TProgressState m_progress;
    TTraceLines* m_traceLines = nullptr;
    // The hidden editor formulas that are not on screen are compiled with.
    FormulaLine m_hiddenEditor;
    QPersistentModelIndex m_focused;
    // The node whose check or formula is running; the formula engine's journal lines point at it.
    QPersistentModelIndex m_checkedNode;

    QString m_fileName;
    QString m_batchFailure;
    QString m_rootName;
    bool m_modified = false;
    bool m_valueChanged = false;
    bool m_loading = false;
    bool m_lastSaveOk = true;
    bool m_messagesPanelVisible = false;
    // The file named by FileName exists but could not be read.
    bool m_unreadFile = false;
    // What the file named by FileName held when it was read or last saved here.
    FileStamp m_fileStamp;
    ReplaceQuestion m_askReplace;
};

} // namespace nodiconf
