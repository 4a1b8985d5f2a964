#include "untTransferCore.h"

#include "NumberText.h"
#include "untConnection.h"

TTransferCore::TTransferCore(std::unique_ptr<TConnection> connection, Policy policy)
    : m_connection(std::move(connection)), m_policy(policy)
{
}

TTransferCore::~TTransferCore() = default;

bool TTransferCore::OpenPort()
{
    return m_connection->GetIsOpen() || m_connection->Open();
}

void TTransferCore::ClosePort()
{
    if (m_connection->GetIsOpen())
        m_connection->Close();
}

TTransferCore::LineResult TTransferCore::RunLine(const QString& line, QStringList* answers,
                                                 const bool* cancel)
{
    const bool ok = m_connection->SendRequest(line, cancel);
    if (!ok && OnError) {
        // Copied first: the handler may show a box whose event loop runs other code.
        const auto onError = OnError;
        onError(m_connection->GetErrorText());
        if (m_policy.closeAfterFailedLine)
            ClosePort();
        return LineResult::Reported;
    }
    if (OnProgress) {
        const auto onProgress = OnProgress;
        onProgress();
    }
    if (ok && answers)
        answers->append(m_connection->GetReply());
    return ok ? LineResult::Sent : LineResult::Failed;
}

bool TTransferCore::Run(const QStringList& lines, QStringList* answers, const bool* cancel)
{
    if (answers)
        answers->clear();
    if (!OpenPort())
        return false;
    const auto cancelled = [cancel] { return cancel && *cancel; };
    bool ok = true;
    for (qsizetype i = 0; i < lines.size() && ok && !cancelled(); ++i) {
        const LineResult r = RunLine(lines[i], answers, cancel);
        if (r == LineResult::Reported)
            return false;
        ok = r == LineResult::Sent;
    }
    if (m_policy.closeAfterRun)
        ClosePort();
    return ok && !cancelled();
}

QString TTransferCore::RequestPrefix(quint8 command, quint16 index) const
{
    return NumberText::toHex(command, 2) + NumberText::toHex(Controller, 2) +
           NumberText::toHex(Bus, 2) + NumberText::toHex(Node, 2) + NumberText::toHex(index, 4);
}
