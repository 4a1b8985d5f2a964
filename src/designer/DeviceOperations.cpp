// The designer's device operations on its document: the batch read and write of nodes through
// the configurator, the topology read of a controller, and the automatic addressing of loops.
// Each reports on the document's device progress (or, for the addressing, the model's progress)
// and says what changed by the document's news.

#include "DesignerDocument.h"

#include "CommonOptions.h"
#include "ModelProgress.h"
#include "SafeWrite.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untAddrNodeContainer.h"
#include "untBatchNodes.h"
#include "untCompanions.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"
#include "untProject.h"

#include <QElapsedTimer>
#include <QTimer>

#include <optional>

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

bool TDesignerDocument::RunCompanion(const TCompanionCommand& command, quint32* exitCode,
                                     QByteArray* errorOutput)
{
    if (m_companionRunner)
        return m_companionRunner(command, exitCode, errorOutput);
    return Companions::RunToEnd(command, exitCode, nullptr, errorOutput);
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
                            (port.busy() ? QStringLiteral(" занят другой программой.")
                                         : QStringLiteral(" недоступен.")) +
                            (write ? QStringLiteral(" Операция записи отменена")
                                   : QStringLiteral(" Операция чтения отменена")));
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
        // The configurator says there what its exit code does not (a node file not saved).
        QByteArray errorOutput;
        if (!RunCompanion(BatchNodes::Command(companion, write, portName, int(port.baudRate())),
                          &code, &errorOutput)) {
            progress.AddLogLine(write ? QStringLiteral(" - Не возможно создать процесс записи")
                                      : QStringLiteral(" - Не возможно создать процесс чтения"));
            // The nodes read before are reloaded already: the windows show them.
            if (!write && read > 0)
                TellStructureChanged(true);
            return false;
        }
        progress.Step();
        const QString message = BatchMessage::Find(errorOutput);
        // A node that failed on the line: another program may have taken the port since it was
        // tried (the configurator cannot tell the designer why).
        const bool portBusy =
            message.isEmpty() && (code == 4 || code == 8) && !port.open() && port.busy();
        port.close();
        const BatchNodes::Outcome outcome =
            BatchNodes::ExitCodeOutcome(code, write, companion, message, portBusy);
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

namespace {

// The nodes of one topology text, made address by address under their parent.
class TopologyNodes
{
public:
    TopologyNodes(const TNodesClasses& classes, const QString& text, int level, TAddrNode* parent,
                  PendingSyncs* syncs)
        : m_classes(classes), m_text(text), m_level(level), m_parent(parent),
          m_owner(asParent(parent)), m_syncs(syncs),
          // At most one pair per address: a longer text never wraps past address 255.
          m_pairs(qMin(int(text.size()) / 2, 256))
    {
    }

    // Whether every pair of the text is a hex number: then every address can be made.
    bool Readable() const
    {
        for (int address = 0; address < m_pairs; ++address) {
            bool ok = false;
            m_text.mid(address * 2, 2).toUInt(&ok, 16);
            if (!ok)
                return false;
        }
        return m_owner != nullptr;
    }
    // Makes the node of the next address that has one; false once the text is done, at a pair
    // that is no hex number, or at a node of a known type that could not be made (its file not
    // written: Ok() tells which, Error() why).
    bool Next()
    {
        if (!m_owner) {
            m_ok = false;
            return false;
        }
        while (m_address < m_pairs) {
            const int address = m_address++;
            bool ok = false;
            const uint code = m_text.mid(address * 2, 2).toUInt(&ok, 16);
            if (!ok) {
                m_ok = false;
                m_address = m_pairs;
                return false;
            }
            if (code == 0)
                continue;
            const TNodeTypeData* type =
                m_classes.FindType(quint8(code), quint8(m_level), quint8(address));
            if (!type) {
                ++Unrecognised;
                return true;
            }
            // A device that was recognised yet cannot be made (a full disk) is no unknown
            // device: the read fails there, with the cause, and goes no further.
            std::unique_ptr<TAddrNode> node = type->CreateNode(
                quint8(address), m_parent, type->Name + QLatin1Char(' ') + QString::number(address),
                m_owner->Children(), &m_error, m_syncs);
            if (!node) {
                m_ok = false;
                m_address = m_pairs;
                return false;
            }
            m_owner->Children()->Insert(std::move(node));
            ++Recognised;
            return true;
        }
        return false;
    }
    bool Ok() const { return m_ok; }
    // Why a node could not be made; empty when none failed.
    const QString& Error() const { return m_error; }
    TAddrNode* Parent() const { return m_parent; }

    quint8 Unrecognised = 0;
    quint8 Recognised = 0;

private:
    const TNodesClasses& m_classes;
    QString m_text;
    int m_level;
    TAddrNode* m_parent;
    TParentAddrNode* m_owner;
    PendingSyncs* m_syncs;
    int m_pairs;
    int m_address = 0;
    bool m_ok = true;
    QString m_error;
};

} // namespace

bool TDesignerDocument::CreateNodesFromTopology(const QString& text, int level,
                                                quint8& unrecognised, quint8& recognised,
                                                TAddrNode* parent, PendingSyncs* syncs,
                                                QString* error)
{
    TopologyNodes nodes(*m_nodesClasses, text, level, parent, syncs);
    while (nodes.Next()) {
    }
    unrecognised = nodes.Unrecognised;
    recognised = nodes.Recognised;
    if (error)
        *error = nodes.Error();
    return nodes.Ok();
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
                               TController::BusTopologyItemCount, true, text);
        if (ok) {
            QString why;
            ok = CreateNodesFromTopology(text, 2, unrecognised, recognised, controller, &syncs,
                                         &why);
            if (ok)
                progress.AddLogLine(
                    QStringLiteral(" - Распознано элементов: ") + QString::number(recognised) +
                    QStringLiteral(", не распознано: ") + QString::number(unrecognised));
            else if (!why.isEmpty())
                progress.AddLogLine(QStringLiteral(" - ") + why);
        }
        const int units = parent ? parent->Children()->Count() : 0;
        if (ok && units > 0) {
            status(QStringLiteral("Чтение упрощенной топологии уровня 3"));
            // The bar goes on from where level 2 left it; its steps stop at the new maximum.
            progress.SetMaximum(units * TController::DeviceTopologyRequestCount);
            // The devices of a bus unit are made while the requests of the next one are on the
            // line: after each request goes out, a zero timer makes them in the first half of
            // the shortest time an exchange has taken (one that needed a second attempt says
            // nothing of when an answer comes), so that the answer is taken up at once when it
            // comes. Whatever that next read comes to, they are all made, and their line
            // logged, before anything else is told (an error, a port that cannot be opened) and
            // before the read goes on.
            std::optional<TopologyNodes> making;
            // Cleared when a device found could not be made: the read ends with the cause.
            bool madeAll = true;
            QElapsedTimer clock;
            clock.start();
            qint64 sent = -1;      // when the last line went out in this run (ns on the clock)
            qint64 exchange = 0;   // the shortest time a whole exchange took
            qint64 idleUntil = -1; // the end of the time the answer surely takes
            QTimer background;
            background.setInterval(0);
            const auto resume = [&] {
                if (!making || exchange <= 0)
                    return;
                idleUntil = clock.nsecsElapsed() + exchange / 2;
                background.start();
            };
            connect(&background, &QTimer::timeout, this, [&] {
                while (making && clock.nsecsElapsed() < idleUntil)
                    if (!making->Next())
                        break;
                background.stop();
            });
            transfer.OnProgress = [&] {
                progress.Step();
                const qint64 now = clock.nsecsElapsed();
                if (sent >= 0 && (exchange <= 0 || now - sent < exchange))
                    exchange = now - sent;
                sent = now;
                resume();
            };
            const auto finish = [&]() {
                background.stop();
                if (!making)
                    return;
                while (making->Next()) {
                }
                if (making->Ok()) {
                    progress.AddLogLine(QStringLiteral(" - В элементе с адресом ") +
                                        QString::number(making->Parent()->Address()) +
                                        QStringLiteral(" распознано элементов: ") +
                                        QString::number(making->Recognised) +
                                        QStringLiteral(", не распознано: ") +
                                        QString::number(making->Unrecognised));
                } else {
                    if (!making->Error().isEmpty())
                        progress.AddLogLine(QStringLiteral(" - ") + making->Error());
                    madeAll = false;
                }
                making.reset();
                // Their files go to the disk while the read goes on; the sync at its end waits
                // for less.
                syncs.writeAhead();
            };
            transfer.OnError = [&progress, &finish](const QString& text) {
                finish();
                progress.ShowTransferError(text);
            };
            disconnect(transfer.Connection(), &TConnection::PortUnavailable, this,
                       &TDesignerDocument::PortUnavailable);
            const QMetaObject::Connection finishing =
                connect(transfer.Connection(), &TConnection::PortUnavailable, this, finish);
            connect(transfer.Connection(), &TConnection::PortUnavailable, this,
                    &TDesignerDocument::PortUnavailable);
            for (int i = 0; i < units && ok && !m_cancelled; ++i) {
                TAddrNode* unit = parent->Children()->Item(i);
                sent = -1;
                resume();
                ok = readTopologyLevel(
                    transfer, quint16(TController::DeviceTopologyRegister + unit->Address()),
                    TController::DeviceTopologyRequestCount, TController::DeviceTopologyItemCount,
                    false, text);
                finish();
                ok = ok && madeAll;
                if (!ok)
                    break;
                making.emplace(*m_nodesClasses, text, 3, unit, &syncs);
                if (!making->Readable()) {
                    // A text that cannot be made whole ends the read here, with the devices
                    // before its first bad pair made, and no line (but the cause of a device
                    // that could not be made).
                    while (making->Next()) {
                    }
                    if (!making->Error().isEmpty())
                        progress.AddLogLine(QStringLiteral(" - ") + making->Error());
                    making.reset();
                    ok = false;
                }
            }
            // The last bus unit's devices, and nothing is left to the timer.
            finish();
            ok = ok && madeAll;
            disconnect(finishing);
            transfer.OnError = nullptr;
            transfer.OnProgress = nullptr;
        }
    }
    // What was made stays, whatever the end, and is on the disk before the end is told; a node
    // file that may not last fails the read.
    if (QString error; !syncs.sync(&error)) {
        progress.AddLogLine(QStringLiteral(" - ") + error);
        ok = false;
    }
    // The branch's index names the nodes made before the end is told, not half a second later
    // by the timer: a crash right after a read said to be whole would bring the controller
    // back without them, their files left in its folder unnamed.
    if (QString error; !m_project->WriteIndex(&error)) {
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
