// The structure window's device commands: the batch read and write of nodes through the
// configurator.

#include "ModelProgress.h"
#include "PortErrorBox.h"
#include "ProgressState.h"
#include "Prompts.h"
#include "untAddrNodeContainer.h"
#include "untBatchNodes.h"
#include "untDataTransfer.h"
#include "untMain.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"
#include "untProgress.h"
#include "untReportCommand.h"
#include "untStructure.h"

#include "DesignerDocument.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace nodiplan {

namespace {

// The controller, then each of its children in container order, each parent child followed at
// once by its own children.
std::vector<TAddrNode*> systemNodes(TAddrNode* controller)
{
    std::vector<TAddrNode*> nodes;
    if (!controller)
        return nodes;
    nodes.push_back(controller);
    auto* parent = dynamic_cast<TParentAddrNode*>(controller);
    if (!parent)
        return nodes;
    const TAddrNodeContainer* children = parent->Children();
    for (int i = 0; i < children->Count(); ++i) {
        TAddrNode* child = children->Item(i);
        nodes.push_back(child);
        if (auto* unit = dynamic_cast<TParentAddrNode*>(child))
            for (int j = 0; j < unit->Children()->Count(); ++j)
                nodes.push_back(unit->Children()->Item(j));
    }
    return nodes;
}

} // namespace

void TfrmStructure::connectDeviceCommands()
{
    const std::pair<const char*, void (TfrmStructure::*)()> handlers[] = {
        {"mnuStructure_ReadSystem", &TfrmStructure::mnuStructure_ReadSystemClick},
        {"mnuStructure_WriteSystem", &TfrmStructure::mnuStructure_WriteSystemClick},
        {"mnuStructure_ReadSelected", &TfrmStructure::mnuStructure_ReadSelectedClick},
        {"mnuStructure_WriteSelected", &TfrmStructure::mnuStructure_WriteSelectedClick},
        {"mnuStructure_Addressing", &TfrmStructure::mnuStructure_AddressingClick},
        {"mnuStructure_ReadSimpleTopology", &TfrmStructure::mnuStructure_ReadSimpleTopologyClick},
        {"mnuStructure_Report", &TfrmStructure::mnuStructure_ReportClick},
        {"mnuFormula_Report", &TfrmStructure::mnuFormula_ReportClick},
    };
    for (const auto& [name, handler] : handlers)
        if (QAction* item = Command(QLatin1String(name)))
            connect(item, &QAction::triggered, this, handler);
}

void TfrmStructure::mnuStructure_ReportClick()
{
    ReportCommand::Run(this, CurrentController(), TStructureReport::Installation,
                       m_reportOpener ? m_reportOpener : ReportCommand::OpenWithDesktop);
}

void TfrmStructure::mnuFormula_ReportClick()
{
    ReportCommand::Run(this, CurrentController(), TStructureReport::Formulas,
                       m_reportOpener ? m_reportOpener : ReportCommand::OpenWithDesktop);
}

bool TfrmStructure::ReadSystem()
{
    TAddrNode* controller = CurrentController();
    if (!controller)
        return false;
    return runBatch(TfrmProgress::opReadSystem, systemNodes(controller));
}

bool TfrmStructure::WriteSystem()
{
    TAddrNode* controller = CurrentController();
    if (!controller)
        return false;
    return runBatch(TfrmProgress::opWriteSystem, systemNodes(controller));
}

bool TfrmStructure::ReadSelected()
{
    return runBatch(TfrmProgress::opReadSelected, SelectedNodes());
}

bool TfrmStructure::WriteSelected()
{
    return runBatch(TfrmProgress::opWriteSelected, SelectedNodes());
}

bool TfrmStructure::runBatch(quint8 operation, const std::vector<TAddrNode*>& nodes)
{
    TfrmProgress* progress = m_context.DeviceProgress;
    if (!progress || m_deviceRun)
        return false;
    // The progress window is application-modal: from here until the user closes it no other
    // window takes input, so no node of the list can be deleted under the run.
    progress->SetOperation(operation);
    progress->SetPhase(0);
    m_cancelled = false;
    // A batch run is cancelled in the configurator's own window; the flag only keeps the
    // progress window open until the run has ended.
    progress->BeginRun(&m_cancelled);
    progress->btnCancel()->setVisible(false);
    progress->btnClose()->setVisible(true);
    progress->btnClose()->setEnabled(false);
    progress->btnSaveLog()->setEnabled(false);

    progress->SetMaximum(int(nodes.size()));
    progress->SetPhase(1);
    m_deviceRun = true;
    const bool write =
        operation == TfrmProgress::opWriteSystem || operation == TfrmProgress::opWriteSelected;
    const bool result = write ? WriteNodesToDevices(nodes) : ReadNodesFromDevices(nodes);
    m_deviceRun = false;

    progress->EndRun();
    progress->raise();
    return result;
}

bool TfrmStructure::ReadNodesFromDevices(const std::vector<TAddrNode*>& nodes)
{
    return nodesToDevices(nodes, false);
}

bool TfrmStructure::WriteNodesToDevices(const std::vector<TAddrNode*>& nodes)
{
    return nodesToDevices(nodes, true);
}

bool TfrmStructure::nodesToDevices(const std::vector<TAddrNode*>& nodes, bool write)
{
    TfrmProgress* progress = m_context.DeviceProgress;
    bool success = true;
    const QString port = PortName();
    const auto pump = [] { QCoreApplication::processEvents(); };
    progress->lblCurrent()->setText(QStringLiteral("Подключение к порту ") + port);
    pump();
    if (!TestPort()) {
        progress->AddLogLine(QStringLiteral(" - Порт ") + port +
                             (write ? QStringLiteral(" недоступен. Операция записи отменена")
                                    : QStringLiteral(" недоступен. Операция чтения отменена")));
        return false;
    }
    progress->AddLogLine(write ? QStringLiteral(" - Начало записи")
                               : QStringLiteral(" - Начало чтения"));
    const int n = int(nodes.size());
    int read = 0;
    for (int i = 0; i < n && !m_cancelled; ++i) {
        TAddrNode* node = nodes[size_t(i)];
        const TCompanionNode companion = TCompanionNode::FromNode(*node);
        progress->lblCurrent()->setText(
            (write ? QStringLiteral("Запись: ") : QStringLiteral("Чтение: ")) + companion.Name +
            QStringLiteral(" (") + QString::number(i + 1) + QStringLiteral(" из ") +
            QString::number(n) + QLatin1Char(')'));
        progress->raise();
        pump();
        quint32 code = 0;
        const bool started =
            MainForm() &&
            MainForm()->RunAndWait(BatchNodes::Command(companion, write, port, BaudRate()), &code,
                                   false);
        if (!started) {
            progress->AddLogLine(write ? QStringLiteral(" - Не возможно создать процесс записи")
                                       : QStringLiteral(" - Не возможно создать процесс чтения"));
            progress->raise();
            // The nodes read before are reloaded already: the windows show them.
            if (!write && read > 0 && MainForm())
                m_context.Document->TellStructureChanged(true);
            return false;
        }
        progress->StepIt();
        const BatchNodes::Outcome outcome = BatchNodes::ExitCodeOutcome(code, write, companion);
        if (!outcome.Line.isEmpty())
            progress->AddLogLine(outcome.Line);
        if (outcome.Cancels)
            m_cancelled = true;
        if (outcome.ClearsSuccess)
            success = false;
        if (!write) {
            if (!node->LoadFromNodeFile())
                progress->AddLogLine(
                    QStringLiteral(" - Не возможно обновить данные элемента. Узел: ") +
                    companion.Caption());
            ++read;
        }
        progress->raise();
        pump();
    }
    progress->lblCurrent()->setText(write ? QStringLiteral("Запись завершена")
                                          : QStringLiteral("Чтение завершено"));
    progress->FillBar();
    pump();
    if (!write && MainForm())
        m_context.Document->TellStructureChanged(true);
    if (!m_cancelled) {
        if (write)
            progress->AddLogLine(success ? QStringLiteral(" - Запись успешно завершена")
                                         : QStringLiteral(" - Запись завершена с ошибками"));
        else
            progress->AddLogLine(success ? QStringLiteral(" - Чтение успешно завершено")
                                         : QStringLiteral(" - Чтение завершено с ошибками"));
    }
    return success;
}

namespace {

// The loops of a controller's bus units, in container order; a child that carries no loop is
// passed over.
void addLoopsOf(TAddrNode* controller, std::vector<TAddrNodeContainer*>& loops)
{
    auto* parent = dynamic_cast<TParentAddrNode*>(controller);
    if (!parent)
        return;
    for (int i = 0; i < parent->Children()->Count(); ++i)
        if (auto* unit = dynamic_cast<TParentAddrNode*>(parent->Children()->Item(i)))
            loops.push_back(unit->Children());
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QStringLiteral("\"?");
}

} // namespace

void TfrmStructure::mnuStructure_AddressingClick()
{
    TAddrNodeContainer* focused = FocusedContainer();
    if (!focused)
        return;
    const std::vector<TAddrNode*> selected = SelectedNodes();
    std::vector<TAddrNodeContainer*> loops;
    QString question;
    const QString allLoops =
        QStringLiteral("Выполнить автоматическую адресацию во всех шлейфах прибора ");
    switch (focused->OwnerLevel()) {
    case 0:
        if (selected.size() != 1)
            return;
        addLoopsOf(selected.front(), loops);
        question = allLoops + quoted(selected.front()->Name());
        break;
    case 1:
        if (selected.empty()) {
            addLoopsOf(focused->Owner(), loops);
            question = allLoops + quoted(focused->Owner()->Name());
        } else {
            for (TAddrNode* node : selected)
                if (auto* unit = dynamic_cast<TParentAddrNode*>(node))
                    loops.push_back(unit->Children());
            question = QStringLiteral("Выполнить автоматическую адресацию в выделеных шлейфах?");
        }
        break;
    case 2:
        loops.push_back(focused);
        question = QStringLiteral("Выполнить автоматическую адресацию в шлейфе ") +
                   quoted(focused->Owner()->Name());
        break;
    default:
        return;
    }
    if (!Prompts::instance().confirm(this, windowTitle(), question))
        return;
    TProgressState* progress = (&m_context.Document->Progress());
    if (progress) {
        progress->SetOperation(int(TInnerOperation::AddressNodes));
        progress->SetMaximum(int(loops.size()));
        progress->Start();
    }
    QString firstError;
    for (TAddrNodeContainer* loop : loops) {
        if (progress)
            progress->Step();
        QString error;
        if (!loop->AutoAddressChildren(&error) && firstError.isEmpty())
            firstError = error;
    }
    if (MainForm()) {
        m_context.Document->TellStructureChanged(false);
        m_context.Document->TellPlansChanged(false);
    }
    if (progress)
        progress->Finish();
    // A node file that could not be written keeps that node's old address: the user hears of it.
    if (!firstError.isEmpty())
        Prompts::instance().error(this, firstError);
}

void TfrmStructure::closeEvent(QCloseEvent* event)
{
    if (m_deviceRun) {
        event->ignore();
        return;
    }
    TListedForm::closeEvent(event);
}

void TfrmStructure::mnuStructure_ReadSimpleTopologyClick()
{
    TAddrNode* controller = CurrentController();
    QString text;
    if (!controller)
        text = QStringLiteral("Устройство не выбрано");
    else if (controller->ClassName() != QLatin1String("TController"))
        text = QStringLiteral("Не возможно выполнить данную операцию для устройств этого типа");
    else if (auto* parent = dynamic_cast<TParentAddrNode*>(controller);
             parent && parent->Children()->Count() > 0)
        text = QStringLiteral("Устройство \"") + controller->Name() +
               QStringLiteral("\" содержит дочерние элементы. Перед выполнением данной операции "
                              "необходимо удалить все дочерние элементы из устройства. С целью "
                              "предотвращения ошибок удаление необходимо выполнить вручную.");
    if (!text.isEmpty()) {
        Prompts::instance().information(this, windowTitle(), text);
        return;
    }
    ReadTopology(controller);
    if (MainForm())
        m_context.Document->TellStructureChanged(true);
    UpdateDuplicateAddressInfo();
}

bool TfrmStructure::readTopologyLevel(TDataTransfer& transfer, quint16 index, int count, int length,
                                      bool bus, QString& text)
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

bool TfrmStructure::CreateNodesFromTopology(const QString& text, int level, quint8& unrecognised,
                                            quint8& recognised, TAddrNode* parent)
{
    unrecognised = 0;
    recognised = 0;
    auto* owner = dynamic_cast<TParentAddrNode*>(parent);
    if (!owner || !m_context.Document->NodesClasses())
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
        const TNodeTypeData* type = m_context.Document->NodesClasses()->FindType(
            quint8(code), quint8(level), quint8(address));
        std::unique_ptr<TAddrNode> node;
        if (type)
            node = type->CreateNode(quint8(address), parent,
                                    type->Name + QLatin1Char(' ') + QString::number(address),
                                    owner->Children());
        if (node) {
            owner->Children()->Insert(std::move(node));
            ++recognised;
        } else {
            ++unrecognised;
        }
    }
    return true;
}

bool TfrmStructure::ReadTopology(TAddrNode* controller)
{
    TfrmProgress* progress = m_context.DeviceProgress;
    if (!progress || m_deviceRun)
        return false;
    bool ok = true;
    m_cancelled = false;
    m_deviceRun = true;
    progress->SetOperation(0);
    progress->SetPhase(0);
    progress->BeginRun(&m_cancelled);
    progress->lblCurrent()->setText(QStringLiteral("Подготовка к чтению упрощенной топологии"));
    const auto status = [progress](const QString& text) {
        progress->AddLogLine(QStringLiteral(" - ") + text);
        progress->lblCurrent()->setText(text);
    };
    {
        TDataTransfer transfer(Capture());
        ShowPortErrorBoxes(*transfer.Connection(), this);
        transfer.OnProgress = [progress] { progress->StepIt(); };
        transfer.OnError = [progress](const QString& text) { progress->ShowTransferError(text); };
        // Every request of the read, also those about a bus unit, goes to the controller.
        transfer.Controller = controller->Address();
        auto* parent = dynamic_cast<TParentAddrNode*>(controller);

        progress->SetMaximum(TController::BusTopologyRequestCount);
        progress->SetPhase(1);
        status(QStringLiteral("Чтение упрощенной топологии уровня 2"));
        QString text;
        quint8 unrecognised = 0, recognised = 0;
        ok = readTopologyLevel(transfer, TController::BusTopologyRegister,
                               TController::BusTopologyRequestCount,
                               TController::BusTopologyItemCount, true, text) &&
             CreateNodesFromTopology(text, 2, unrecognised, recognised, controller);
        if (ok)
            progress->AddLogLine(QStringLiteral(" - Распознано элементов: ") +
                                 QString::number(recognised) + QStringLiteral(", не распознано: ") +
                                 QString::number(unrecognised));
        const int units = parent ? parent->Children()->Count() : 0;
        if (ok && units > 0) {
            status(QStringLiteral("Чтение упрощенной топологии уровня 3"));
            // The bar goes on from where level 2 left it; its steps stop at the new maximum.
            progress->SetMaximum(units * TController::DeviceTopologyRequestCount);
            for (int i = 0; i < units && ok && !m_cancelled; ++i) {
                TAddrNode* unit = parent->Children()->Item(i);
                ok = readTopologyLevel(
                         transfer, quint16(TController::DeviceTopologyRegister + unit->Address()),
                         TController::DeviceTopologyRequestCount,
                         TController::DeviceTopologyItemCount, false, text) &&
                     CreateNodesFromTopology(text, 3, unrecognised, recognised, unit);
                if (ok)
                    progress->AddLogLine(
                        QStringLiteral(" - В элементе с адресом ") +
                        QString::number(unit->Address()) +
                        QStringLiteral(" распознано элементов: ") + QString::number(recognised) +
                        QStringLiteral(", не распознано: ") + QString::number(unrecognised));
            }
        }
    }
    if (m_cancelled)
        status(QStringLiteral("Чтение упрощенной топологии отменено пользователем"));
    else if (ok)
        status(QStringLiteral("Чтение упрощенной топологии успешно завершено"));
    else
        status(QStringLiteral("Чтение упрощенной топологии завершено с ошибками"));
    progress->FillBar();
    m_deviceRun = false;
    progress->EndRun();
    progress->raise();
    return true;
}

} // namespace nodiplan
