#include "untDataTransfer.h"

#include "NumberText.h"
#include "untConnection.h"

#include <memory>
#include <optional>

namespace nodilog {

namespace {

QString hex2(quint64 v)
{
    return NumberText::toHex(v, 2);
}

// A field of exactly `width` characters at the 0-based position, read as "0x" + the field.
std::optional<qint32> hexField(const QString& line, int at, int width)
{
    const QString field = line.mid(at, width);
    if (field.size() != width)
        return std::nullopt;
    return NumberText::toInt32(QStringLiteral("0x") + field);
}

} // namespace

TDataTransfer::TDataTransfer(SerialCapture* capture, TProcessCtrl* processCtrl)
    : TTransferCore(std::make_unique<TConnection>(
                        capture, Attempts, TConnection::PortErrorPolicy::ByRunMode, processCtrl),
                    Policy{/*closeAfterFailedLine=*/true, /*closeAfterRun=*/false})
{
}

QString TDataTransfer::Prefix(quint8 command, quint16 index, quint8 sub) const
{
    return RequestPrefix(command, index) + hex2(sub);
}

void TDataTransfer::AddReadRequest(quint16 index, quint8 sub, QStringList& list, int count) const
{
    list.append(Prefix(CommandRead, index, sub) + hex2(quint64(qint64(count))));
}

void TDataTransfer::AddWriteRequest(quint16 index, quint8 sub, QStringList& list,
                                    const QString& data, int length) const
{
    list.append(Prefix(CommandWrite, index, sub) + hex2(quint64(qint64(length))) + data);
}

bool TDataTransfer::Exchange(const QStringList& requests, QStringList& answers, const bool* cancel)
{
    return Run(requests, &answers, cancel);
}

bool TDataTransfer::Send(const QStringList& requests, const bool* cancel)
{
    return Run(requests, nullptr, cancel);
}

bool TDataTransfer::ParseAnswer(const QString& answer, quint16& index, QString& data,
                                quint8& length, quint8& sub)
{
    const auto i = hexField(answer, 8, 4);
    if (!i)
        return false;
    index = quint16(*i);
    const auto s = hexField(answer, 12, 2);
    if (!s)
        return false;
    sub = quint8(*s);
    const auto n = hexField(answer, 14, 2);
    if (!n)
        return false;
    length = quint8(*n);
    data = answer.mid(16, 2 * int(length));
    return true;
}

} // namespace nodilog
