#pragma once

#include <QStringList>
#include <memory>
#include <optional>

class TProcessCtrl;

namespace nodiconf {

class TConfiguratorDocument;

// A batch start of the configurator ("-read" or "-write"), as the designer makes one for every
// node of a batch read or write: the node file loaded, the device read or written, the outcome
// in the run context's exit code. It runs on the document alone: the main window, which a batch
// run never shows, is not made, nor anything it prepares for a user (menus, tool bars, frames,
// the tree's view, the journal's grid). The program shows the document's operations in the
// progress window, the only window of a batch run.
//
// Its steps and their outcomes are the main window's start in a batch mode (see TfrmMain's
// FormCreate and start-up timer): the command line with the port and the rate among the ports
// present, the argument catalogue (exit code 6 without it), the node file (exit code 2 when none
// can be worked on), then the read, saved when it went through, or the write.
class TBatchRun
{
public:
    // The run context (not owned; none: the document's own) receives the run mode, the flags, the
    // exit code and the error box of a line that asked for no batch run.
    explicit TBatchRun(TProcessCtrl* processCtrl);
    ~TBatchRun();
    TBatchRun(const TBatchRun&) = delete;
    TBatchRun& operator=(const TBatchRun&) = delete;

    // Applies the words after the program's name, opens the argument catalogue and loads the
    // node file. False when the run ends here, before anything is sent: the exit code is then in
    // the run context. The ports present are those of a listing living on this thread (begun
    // ahead by the program's start: SerialPortListing), else listed here.
    bool Start(const QStringList& words);
    // The read, saved into the node file when it went through, or the write; the exit code is
    // left in the run context. Then the catalogue is closed.
    void Run();

    TConfiguratorDocument& Document() const { return *m_document; }

private:
    std::unique_ptr<TConfiguratorDocument> m_document;
    // The document's run context.
    TProcessCtrl* m_processCtrl;
    // The "-port" of the line when it names no port listed: the run then sends nothing.
    std::optional<QString> m_portNotListed;
};

} // namespace nodiconf
