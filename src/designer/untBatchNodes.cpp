#include "untBatchNodes.h"

#include "CommonOptions.h"
#include "untWorkFolder.h"

#include <QStringList>

namespace nodiplan {
namespace BatchNodes {

TCompanionCommand Command(const TCompanionNode& node, bool write, const QString& portName,
                          int baudRate)
{
    const QString work = QLatin1String(WorkFolderName) + QLatin1Char('\\');
    const TCompanionNode::Triple t = node.AddressTriple();
    TCompanionCommand c;
    c.Program = Companions::ProgramPath(Companions::ConfiguratorFile);
    c.Arguments << (write ? QStringLiteral("-write") : QStringLiteral("-read"))
                << QStringLiteral("-usereturncode") << QStringLiteral("-argsbase")
                << work + QStringLiteral("Templates\\") + node.ArgsBaseFile
                << QStringLiteral("-open") << work + node.FolderName + node.FileName
                << TCommonOptions::AddressWords(t.Node, t.Bus, t.Ctrlr)
                << TCommonOptions::PortWords(portName) << TCommonOptions::BaudRateWords(baudRate);
    return c;
}

Outcome ExitCodeOutcome(quint32 code, bool write, const TCompanionNode& node,
                        const QString& message, bool portBusy)
{
    Outcome o;
    QString text;
    if (portBusy && message.isEmpty() && (code == 4 || code == 8)) {
        // The configurator could not have the port: the user is to end the program that holds
        // it, not look for a fault of the line or the device.
        o.Line = QStringLiteral(" - Порт занят другой программой. Узел: ") + node.Caption();
        o.ClearsSuccess = true;
        return o;
    }
    switch (code) {
    case 0:
        return o;
    case 1:
        o.Line = write ? QStringLiteral(" - Операция записи отменена пользователем")
                       : QStringLiteral(" - Операция чтения отменена пользователем");
        o.Cancels = true;
        return o;
    case 2:
        text = QStringLiteral(" - Данные содержат ошибки. Узел: ");
        break;
    case 4:
        text = QStringLiteral(" - Ошибка передачи данных. Узел: ");
        break;
    case 5:
        text = QStringLiteral(" - Ошибка декодирования данных. Узел: ");
        break;
    case 6:
        text = QStringLiteral(" - Не удается подключиться к базе данных аргументов. Узел: ");
        break;
    case 7:
        text = QStringLiteral(" - Таблицы аргументов в файле и приборе различаются или превышено "
                              "максимальное количество аргументов. Узел: ");
        break;
    case 8:
        text = QStringLiteral(" - Порт недоступен. Узел: ");
        break;
    case CrashCode:
        text = QStringLiteral(" - Программа конфигурации завершилась аварийно. Узел: ");
        break;
    default:
        // A code the configurator has no meaning for: the node was not done either.
        text = QStringLiteral(" - Программа конфигурации завершилась с кодом %1. Узел: ").arg(code);
        break;
    }
    // The configurator's own words say more than its code: a full disk is no fault on the line.
    if (!message.isEmpty())
        text = QStringLiteral(" - ") + message + QStringLiteral(". Узел: ");
    o.Line = text + node.Caption();
    o.ClearsSuccess = true;
    return o;
}

} // namespace BatchNodes

} // namespace nodiplan
