#include "untDataTransfer.h"

#include "untConnection.h"

#include <memory>

namespace nodiplan {

namespace {

QString hex(uint value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TDataTransfer::TDataTransfer(SerialCapture* capture)
    : TTransferCore(std::make_unique<TConnection>(capture, Attempts,
                                                  TConnection::PortErrorPolicy::AlwaysShow),
                    Policy{/*closeAfterFailedLine=*/true, /*closeAfterRun=*/true})
{
}

bool TDataTransfer::Exchange(const QStringList& requests, QStringList& answers, const bool* cancel)
{
    return Run(requests, &answers, cancel);
}

void TMsgHandler::AddReadRequest(quint16 index, quint8 sub, QStringList& list, quint8 length) const
{
    list << QStringLiteral("01") + hex(Controller) + hex(Bus) + hex(Node) + hex(index) + hex(sub) +
                hex(length);
}

bool TMsgHandler::ParseAnswer(const QString& answer, quint16& index, QString& data, quint8& length,
                              quint8& sub)
{
    bool ok1 = false, ok2 = false, ok3 = false;
    const uint i = answer.mid(8, 4).toUInt(&ok1, 16);
    const uint s = answer.mid(12, 2).toUInt(&ok2, 16);
    const uint n = answer.mid(14, 2).toUInt(&ok3, 16);
    if (!ok1 || !ok2 || !ok3 || answer.size() < 16 + int(n) * 2)
        return false;
    index = quint16(i);
    sub = quint8(s);
    length = quint8(n);
    data = answer.mid(16, int(n) * 2);
    return true;
}

} // namespace nodiplan
