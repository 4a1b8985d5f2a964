// The designer's device operations on its document: the batch read and write of nodes through
// the configurator, the topology read of a controller, and the automatic addressing of loops.
// Each reports on the document's device progress (or, for the addressing, the model's progress)
// and says what changed by the document's news.

#include "DesignerDocument.h"

#include "ModelProgress.h"
#include "SafeWrite.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untAddrNodeContainer.h"
#include "untBatchNodes.h"
#include "untCompanionRun.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"

namespace nodiplan {

namespace {

// Marks a device operation of the document as running for its lifetime.
class DeviceRun
{
public:
    explicit DeviceRun(bool& running) : m_running(running) { m_running = true; }
    ~DeviceRun() { m_running = false; }
    DeviceRun(const DeviceRun&) = delete;
    DeviceRun& operator=(const DeviceRun&) = delete;

private:
    bool& m_running;
};

TParentAddrNode* asParent(TAddrNode* node)
{
    return dynamic_cast<TParentAddrNode*>(node);
}

// The loops of a controller's bus units, in container order; a child that carries no loop is
// passed over.
void addLoopsOf(TAddrNode* controller, std::vector<TAddrNodeContainer*>& loops)
{
    auto* parent = asParent(controller);
    if (!parent)
        return;
    for (int i = 0; i < parent->Children()->Count(); ++i)
        if (auto* unit = asParent(parent->Children()->Item(i)))
            loops.push_back(unit->Children());
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QStringLiteral("\"?");
}

} // namespace

void TDesignerDocument::SetCompanionRunner(TCompanionRunner runner)
{
    m_companionRunner = std::move(runner);
}

bool TDesignerDocument::RunCompanion(const TCompanionCommand& command, quint32* exitCode)
{
    if (m_companionRunner)
        return m_companionRunner(command, exitCode);
    return Companions::RunAndWait(command, exitCode);
}

std::vector<TAddrNode*> TDesignerDocument::SystemNodes(TAddrNode* controller)
{
    std::vector<TAddrNode*> nodes;
    if (!controller)
        return nodes;
    nodes.push_back(controller);
    auto* parent = asParent(controller);
    if (!parent)
        return nodes;
    const TAddrNodeContainer* children = parent->Children();
    for (int i = 0; i < children->Count(); ++i) {
        TAddrNode* child = children->Item(i);
        nodes.push_back(child);
        if (auto* unit = asParent(child))
            for (int j = 0; j < unit->Children()->Count(); ++j)
                nodes.push_back(unit->Children()->Item(j));
    }
    return nodes;
}

// --- the batch read and write ---

bool TDesignerDocument::RunBatch(int operation, const std::vector<TAddrNode*>& nodes,
                                 SerialPort& port)
{
    if (m_deviceRun)
        return false;
    TDesignerProgressState& progress = m_deviceProgress;
    progress.SetOperation(operation);
    progress.SetPhase(0);
    m_cancelled = false;
    // A batch run is cancelled in the configurator's own window; the flag only keeps the
    // progress window open until the run has ended.
    progress.BeginRun(&m_cancelled, false);
    progress.SetMaximum(int(nodes.size()));
    progress.SetPhase(1);
    const bool write = operation == TDesignerProgressState::opWriteSystem ||
                       operation == TDesignerProgressState::opWriteSelected;
    bool result = false;
    {
        DeviceRun run(m_deviceRun);
        result = nodesToDevices(nodes, write, port);
    }
    progress.EndRun();
    return result;
}

bool TDesignerDocument::nodesToDevices(const std::vector<TAddrNode*>& nodes, bool write,
                                       SerialPort& port)
{
    TDesignerProgressState& progress = m_deviceProgress;
    bool success = true;
    const QString portName = port.deviceName();
    progress.SetStatus(QStringLiteral("Подключение к порту ") + portName);
    // The port is tried once, before the first configurator is started.
    if (!port.open() || !port.close()) {
        progress.AddLogLine(QStringLiteral(" - Порт ") + portName +
                            (write ? QStringLiteral(" недоступен. Операция записи отменена")
                                   : QStringLiteral(" недоступен. Операция чтения отменена")));
        return false;
    }
    progress.AddLogLine(write ? QStringLiteral(" - Начало записи")
                              : QStringLiteral(" - Начало чтения"));
    const int n = int(nodes.size());
    int read = 0;
    for (int i = 0; i < n && !m_cancelled; ++i) {
        TAddrNode* node = nodes[size_t(i)];
        const TCompanionNode companion = TCompanionNode::FromNode(*node);
        progress.SetStatus((write ? QStringLiteral("Запись: ") : QStringLiteral("Чтение: ")) +
                           companion.Name + QStringLiteral(" (") + QString::number(i + 1) +
                           QStringLiteral(" из ") + QString::number(n) + QLatin1Char(')'));
        quint32 code = 0;
        if (!RunCompanion(BatchNodes::Command(companion, write, portName, int(port.baudRate())),
                          &code)) {
            progress.AddLogLine(write ? QStringLiteral(" - Не возможно создать процесс записи")
                                      : QStringLiteral(" - Не возможно создать процесс чтения"));
            // The nodes read before are reloaded already: the windows show them.
            if (!write && read > 0)
                TellStructureChanged(true);
            return false;
        }
        progress.Step();
        const BatchNodes::Outcome outcome = BatchNodes::ExitCodeOutcome(code, write, companion);
        if (!outcome.Line.isEmpty())
            progress.AddLogLine(outcome.Line);
        if (outcome.Cancels)
            m_cancelled = true;
        if (outcome.ClearsSuccess)
            success = false;
        if (!write) {
            if (!node->LoadFromNodeFile())
                progress.AddLogLine(
                    QStringLiteral(" - Не возможно обновить данные элемента. Узел: ") +
                    companion.Caption());
            ++read;
        }
    }
    progress.SetStatus(write ? QStringLiteral("Запись завершена")
                             : QStringLiteral("Чтение завершено"));
    progress.Fill();
    if (!write)
        TellStructureChanged(true);
    if (!m_cancelled) {
        if (write)
            progress.AddLogLine(success ? QStringLiteral(" - Запись успешно завершена")
                                        : QStringLiteral(" - Запись завершена с ошибками"));
        else
            progress.AddLogLine(success ? QStringLiteral(" - Чтение успешно завершено")
                                        : QStringLiteral(" - Чтение завершено с ошибками"));
    }
    return success;
}

// --- the topology read ---

QString TDesignerDocument::TopologyRefusal(const TAddrNode* controller)
{
    if (!controller)
        return QStringLiteral("Устройство не выбрано");
    if (controller->ClassName() != QLatin1String("TController"))
        return QStringLiteral("Не возможно выполнить данную операцию для устройств этого типа");
    if (auto* parent = dynamic_cast<const TParentAddrNode*>(controller);
        parent && parent->Children()->Count() > 0)
        return QStringLiteral("Устройство \"") + controller->Name() +
               QStringLiteral("\" содержит дочерние элементы. Перед выполнением данной операции "
                              "необходимо удалить все дочерние элементы из устройства. С целью "
                              "предотвращения ошибок удаление необходимо выполнить вручную.");
    return QString();
}

bool TDesignerDocument::readTopologyLevel(TDataTransfer& transfer, quint16 index, int count,
                                          int length, bool bus, QString& text)
{
    QStringList requests;
    for (int i = 1; i <= count; ++i)
        transfer.AddReadRequest(index, quint8(i), requests, length);
    QStringList answers;
    if (!transfer.Exchange(requests, answers, &m_cancelled) || m_cancelled)
        return false;
    QStringList data;
    for (const QString& answer : answers) {
        quint16 i = 0;
        quint8 n = 0, sub = 0;
        QString d;
        // An answer of another length than asked would shift every address after it.
        if (!TDataTransfer::ParseAnswer(answer, i, d, n, sub) || n != length)
            return false;
        data << d;
    }
    if (data.size() != count)
        return false;
    text = bus ? TController::BusTopologyText(data) : TController::DeviceTopologyText(data);
    return true;
}

bool TDesignerDocument::CreateNodesFromTopology(const QString& text, int level,
                                                quint8& unrecognised, quint8& recognised,
                                                TAddrNode* parent, PendingSyncs* syncs)
{
    unrecognised = 0;
    recognised = 0;
    auto* owner = asParent(parent);
    if (!owner)
        return false;
    // At most one pair per address: a longer text never wraps past address 255.
    const int pairs = qMin(int(text.size()) / 2, 256);
    for (int address = 0; address < pairs; ++address) {
        bool ok = false;
        const uint code = text.mid(address * 2, 2).toUInt(&ok, 16);
        if (!ok)
            return false;
        if (code == 0)
            continue;
        const TNodeTypeData* type =
            m_nodesClasses->FindType(quint8(code), quint8(level), quint8(address));
        std::unique_ptr<TAddrNode> node;
        if (type)
            node = type->CreateNode(quint8(address), parent,
                                    type->Name + QLatin1Char(' ') + QString::number(address),
                                    owner->Children(), nullptr, syncs);
        if (node) {
            owner->Children()->Insert(std::move(node));
            ++recognised;
        } else {
            ++unrecognised;
        }
    }
    return true;
}

bool TDesignerDocument::ReadTopology(TAddrNode* controller, SerialCapture& link)
{
    if (m_deviceRun || !controller)
        return false;
    DeviceRun run(m_deviceRun);
    TDesignerProgressState& progress = m_deviceProgress;
    bool ok = true;
    // The node files are written as the nodes are made and synced together at the end.
    PendingSyncs syncs;
    m_cancelled = false;
    progress.SetOperation(0);
    progress.SetPhase(0);
    progress.BeginRun(&m_cancelled, true);
    progress.SetStatus(QStringLiteral("Подготовка к чтению упрощенной топологии"));
    const auto status = [&progress](const QString& text) {
        progress.AddLogLine(QStringLiteral(" - ") + text);
        progress.SetStatus(text);
    };
    {
        TDataTransfer transfer(&link);
        connect(transfer.Connection(), &TConnection::PortUnavailable, this,
                &TDesignerDocument::PortUnavailable);
        transfer.OnProgress = [&progress] { progress.Step(); };
        transfer.OnError = [&progress](const QString& text) { progress.ShowTransferError(text); };
        // Every request of the read, also those about a bus unit, goes to the controller.
        transfer.Controller = controller->Address();
        auto* parent = asParent(controller);

        progress.SetMaximum(TController::BusTopologyRequestCount);
        progress.SetPhase(1);
        status(QStringLiteral("Чтение упрощенной топологии уровня 2"));
        QString text;
        quint8 unrecognised = 0, recognised = 0;
        ok = readTopologyLevel(transfer, TController::BusTopologyRegister,
                               TController::BusTopologyRequestCount,
                               TController::BusTopologyItemCount, true, text) &&
             CreateNodesFromTopology(text, 2, unrecognised, recognised, controller, &syncs);
        if (ok)
            progress.AddLogLine(QStringLiteral(" - Распознано элементов: ") +
                                QString::number(recognised) + QStringLiteral(", не распознано: ") +
                                QString::number(unrecognised));
        const int units = parent ? parent->Children()->Count() : 0;
        if (ok && units > 0) {
            status(QStringLiteral("Чтение упрощенной топологии уровня 3"));
            // The bar goes on from where level 2 left it; its steps stop at the new maximum.
            progress.SetMaximum(units * TController::DeviceTopologyRequestCount);
            for (int i = 0; i < units && ok && !m_cancelled; ++i) {
                TAddrNode* unit = parent->Children()->Item(i);
                ok = readTopologyLevel(
                         transfer, quint16(TController::DeviceTopologyRegister + unit->Address()),
                         TController::DeviceTopologyRequestCount,
                         TController::DeviceTopologyItemCount, false, text) &&
                     CreateNodesFromTopology(text, 3, unrecognised, recognised, unit, &syncs);
                if (ok)
                    progress.AddLogLine(
                        QStringLiteral(" - В элементе с адресом ") +
                        QString::number(unit->Address()) +
                        QStringLiteral(" распознано элементов: ") + QString::number(recognised) +
                        QStringLiteral(", не распознано: ") + QString::number(unrecognised));
            }
        }
    }
    // What was made stays, whatever the end, and is on the disk before the end is told; a node
    // file that may not last fails the read.
    if (QString error; !syncs.sync(&error)) {
        progress.AddLogLine(QStringLiteral(" - ") + error);
        ok = false;
    }
    if (m_cancelled)
        status(QStringLiteral("Чтение упрощенной топологии отменено пользователем"));
    else if (ok)
        status(QStringLiteral("Чтение упрощенной топологии успешно завершено"));
    else
        status(QStringLiteral("Чтение упрощенной топологии завершено с ошибками"));
    progress.Fill();
    progress.EndRun();
    // What was made stays, whatever the end.
    TellStructureChanged(true);
    return ok && !m_cancelled;
}

// --- the addressing ---

TDesignerDocument::TAddressing
TDesignerDocument::PlanAddressing(TAddrNodeContainer* focused,
                                  const std::vector<TAddrNode*>& selected)
{
    TAddressing plan;
    if (!focused)
        return plan;
    const QString allLoops =
        QStringLiteral("Выполнить автоматическую адресацию во всех шлейфах прибора ");
    switch (focused->OwnerLevel()) {
    case 0:
        if (selected.size() != 1)
            return plan;
        addLoopsOf(selected.front(), plan.Loops);
        plan.Question = allLoops + quoted(selected.front()->Name());
        break;
    case 1:
        if (selected.empty()) {
            addLoopsOf(focused->Owner(), plan.Loops);
            plan.Question = allLoops + quoted(focused->Owner()->Name());
        } else {
            for (TAddrNode* node : selected)
                if (auto* unit = asParent(node))
                    plan.Loops.push_back(unit->Children());
            plan.Question =
                QStringLiteral("Выполнить автоматическую адресацию в выделеных шлейфах?");
        }
        break;
    case 2:
        plan.Loops.push_back(focused);
        plan.Question = QStringLiteral("Выполнить автоматическую адресацию в шлейфе ") +
                        quoted(focused->Owner()->Name());
        break;
    default:
        break;
    }
    return plan;
}

bool TDesignerDocument::AddressLoops(const std::vector<TAddrNodeContainer*>& loops, QString* error)
{
    QString firstError;
    {
        m_progress.SetMaximum(int(loops.size()));
        TProgressRun run(m_progress, int(TInnerOperation::AddressNodes));
        for (TAddrNodeContainer* loop : loops) {
            m_progress.Step();
            QString why;
            if (!loop->AutoAddressChildren(&why) && firstError.isEmpty())
                firstError = why;
        }
        TellStructureChanged(false);
        TellPlansChanged(false);
    }
    // A node file that could not be written keeps that node's old address.
    if (error)
        *error = firstError;
    return firstError.isEmpty();
}

} // namespace nodiplan
