/*
 * Implements the shared request-running core. Run opens the port through OpenPort, sends each line
 * through RunLine and closes the port when the policy asks; the LineResult that RunLine returns
 * decides whether Run goes on, stops after the line or returns at once. Line building and answer
 * splitting go through RequestCodec with the core's Controller, Bus and Node.
 */
#include "untTransferCore.h"

#include "untConnection.h"

TTransferCore::TTransferCore(std::unique_ptr<TConnection> connection, Policy policy)
    : m_connection(std::move(connection)), m_policy(policy)
{
}

TTransferCore::~TTransferCore() = default;

bool TTransferCore::OpenPort()
{
    // Open is tried only when the link reports the port closed, so a run on a port that is already
    // open does not reopen it.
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
    // A failure with no OnError set falls through: the line still gets OnProgress and returns
    // Failed below.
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
    // Only a line that went through adds a reply, so the answers match the sent lines one to one.
    if (ok && answers)
        answers->append(m_connection->GetReply());
    return ok ? LineResult::Sent : LineResult::Failed;
}

bool TTransferCore::Run(const QStringList& lines, QStringList* answers, const bool* cancel)
{
    if (answers)
        answers->clear();
    // The answer list has already been emptied even when the port cannot be opened.
    if (!OpenPort())
        return false;
    const auto cancelled = [cancel] { return cancel && *cancel; };
    bool ok = true;
    // Both ok and the cancel flag are checked before each line; with three lines and the second
    // Failed, the third is never sent, and closeAfterRun still applies.
    for (qsizetype i = 0; i < lines.size() && ok && !cancelled(); ++i) {
        const LineResult r = RunLine(lines[i], answers, cancel);
        // A reported failure returns before the closeAfterRun step, leaving the port as
        // closeAfterFailedLine left it.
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
    return RequestCodec::Prefix(command, DeviceAddress(), index);
}

QString TTransferCore::RequestLine(quint8 command, quint16 index, quint8 sub, qint64 length,
                                   const QString& data) const
{
    return RequestCodec::Line(command, DeviceAddress(), index, sub, length, data);
}

void TTransferCore::AddReadRequest(quint16 index, quint8 sub, QStringList& list, int count) const
{
    list.append(RequestLine(CommandRead, index, sub, count));
}

void TTransferCore::AddWriteRequest(quint16 index, quint8 sub, QStringList& list,
                                    const QString& data, int length) const
{
    list.append(RequestLine(CommandWrite, index, sub, length, data));
}

bool TTransferCore::ParseAnswer(const QString& answer, quint16& index, QString& data,
                                quint8& length, quint8& sub)
{
    // The fields start as the caller's values, and index, sub and length are copied back whatever
    // the fault, so partly split values reach the caller.
    RequestCodec::Answer fields{index, sub, length, data};
    const RequestCodec::AnswerFault fault = RequestCodec::Split(answer, fields);
    index = fields.Index;
    sub = fields.Sub;
    length = fields.Length;
    // On a fault the caller's data text is left as it was.
    if (fault != RequestCodec::AnswerFault::None)
        return false;
    data = fields.Data;
    return true;
}
