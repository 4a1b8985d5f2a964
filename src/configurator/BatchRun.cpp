#include "BatchRun.h"

#include "ConfiguratorDocument.h"
#include "Paths.h"
#include "Prompts.h"
#include "SerialPort.h"
#include "untCommandLine.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untProcessCtrl.h"

namespace nodiconf {

TBatchRun::TBatchRun(TProcessCtrl* processCtrl)
    : m_document(std::make_unique<TConfiguratorDocument>(processCtrl)),
      m_processCtrl(m_document->RunContext())
{
    // For tests only: a shorter wait for each answer, so that a silent device fails quickly.
    const int answerTime = qEnvironmentVariableIntValue("NODI_TEST_ANSWER_TIME");
    if (answerTime > 0)
        m_document->Transfer().Connection()->SetAnswerTime(answerTime);
}

TBatchRun::~TBatchRun() = default;

bool TBatchRun::Start(const QStringList& words)
{
    TConfiguratorDocument& document = *m_document;
    // The first port present is the device unless the line names another one that is present.
    SerialPort& port = document.Port();
    const QStringList ports = SerialPort::availablePorts();
    port.setDeviceName(ports.value(0));
    if (ports.isEmpty())
        document.AddMessage(2, QModelIndex(), TCommandLine::NoPortsText(), QString());

    const TCommandLine cl = TCommandLine::Parse(words, ports);
    cl.ApplyTo(*m_processCtrl);
    if (cl.CaptionGiven)
        Prompts::setApplicationTitle(cl.Caption);
    cl.ApplyTo(document.Transfer());
    if (!cl.Port.isEmpty())
        port.setDeviceName(cl.Port);
    if (!cl.Baudrate.isEmpty())
        port.setBaudRate(cl.Baudrate.toInt());
    if (!cl.Ok()) {
        // An address that is no number: the run cannot go on. The line asked for no batch run
        // when it broke off before "-read" or "-write": that start is interactive and says why.
        if (!m_processCtrl->IsBatch())
            Prompts::instance().error(nullptr, cl.Error);
        m_processCtrl->ExitCode = 2;
        return false;
    }
    m_portNotListed = cl.PortNotListed;
    document.SetRootName(cl.RootName);
    const QString argsBase = cl.ArgsBasePath.isEmpty()
                                 ? Paths::programFolder() + QStringLiteral("ArgDef.mdb")
                                 : cl.ArgsBasePath;

    // Without its catalogue the run cannot compile or decode a formula (exit code 6).
    if (!document.OpenCatalogue(argsBase)) {
        document.CloseCatalogue();
        m_processCtrl->ExitCode = 6;
        return false;
    }
    if (cl.CommandLineFile.isEmpty()) {
        document.RefuseBatchWithoutFile(cl.OpenNotFound);
        document.CloseCatalogue();
        return false;
    }
    // A batch run never works on a file it could not read.
    if (!document.LoadFile(cl.CommandLineFilePath)) {
        m_processCtrl->ExitCode = 2;
        document.CloseCatalogue();
        return false;
    }
    document.SetLastSaveOk(true);
    document.SetValueChanged(false);
    return true;
}

void TBatchRun::Run()
{
    m_document->RunBatch(m_portNotListed);
    m_document->CloseCatalogue();
}

} // namespace nodiconf
