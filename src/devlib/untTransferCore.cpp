#include "untTransferCore.h"

#include "NumberText.h"
#include "untConnection.h"

TTransferCore::TTransferCore(std::unique_ptr<TConnection> connection, Policy policy)
    : FConnection(std::move(connection)), FPolicy(policy)
{
}

TTransferCore::~TTransferCore() = default;

bool TTransferCore::OpenPort()
{
    return FConnection->GetIsOpen() || FConnection->Open();
}

void TTransferCore::ClosePort()
{
    if (FConnection->GetIsOpen())
        FConnection->Close();
}

TTransferCore::LineResult TTransferCore::RunLine(const QString& line, QStringList* answers,
                                                 const bool* cancel)
{
    const bool ok = FConnection->SendRequest(line, cancel);
    if (!ok && OnError) {
        // Copied first: the handler may show a box whose event loop runs other code.
        const auto onError = OnError;
        onError(FConnection->GetErrorText());
        if (FPolicy.closeAfterFailedLine)
            ClosePort();
        return LineResult::Reported;
    }
    if (OnProgress) {
        const auto onProgress = OnProgress;
        onProgress();
    }
    if (ok && answers)
        answers->append(FConnection->GetReply());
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
    if (FPolicy.closeAfterRun)
        ClosePort();
    return ok && !cancelled();
}

QString TTransferCore::RequestPrefix(quint8 command, quint16 index) const
{
    return NumberText::toHex(command, 2) + NumberText::toHex(Controller, 2) +
           NumberText::toHex(Bus, 2) + NumberText::toHex(Node, 2) + NumberText::toHex(index, 4);
}
