#include "BatchRun.h"

#include "ConfiguratorDocument.h"
#include "PortChoice.h"
#include "Prompts.h"
#include "SerialPort.h"
#include "untCommandLine.h"
#include "untDataTransfer.h"
#include "untProcessCtrl.h"

namespace nodiconf {

TBatchRun::TBatchRun(TProcessCtrl* processCtrl)
    : m_document(std::make_unique<TConfiguratorDocument>(processCtrl)),
      m_processCtrl(m_document->RunContext())
{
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
        document.AddMessage(2, QModelIndex(), PortChoice::NoPortsText(), QString());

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
        m_processCtrl->ShowErrorBox(cl.Error);
        m_processCtrl->ExitCode = 2;
        return false;
    }
    m_portNotListed = cl.PortNotListed;
    document.SetRootName(cl.RootName);
    // Without its catalogue the run cannot compile or decode a formula (exit code 6).
    if (!document.OpenCatalogue(cl.ArgumentsBase())) {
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
