#pragma once

// The designer's request runner for its only direct conversation with a device, the topology
// read: a link of 5 attempts over the structure window's capture component; every run opens the
// port and closes it again, also after a failed line.

#include "untTransferCore.h"

#include <QString>
#include <QStringList>

class SerialCapture;

namespace nodiplan {

class TDataTransfer : public TTransferCore
{
public:
    static constexpr int Attempts = 5;

    explicit TDataTransfer(SerialCapture* capture);

    // Runs the lines; one answer per line that went through. The cancel flag belongs to the
    // progress window and is only read.
    bool Exchange(const QStringList& requests, QStringList& answers, const bool* cancel);
};

// The address of the device asked, the read requests to it and the answers' fields.
class TMsgHandler
{
public:
    // Appends "01", Controller, Bus, Node, the index, the sub-index and the length, each in
    // upper-case hex with at least two digits.
    void AddReadRequest(quint16 index, quint8 sub, QStringList& list, quint8 length) const;
    // Splits an answer line: characters 9-12 the index, 13-14 the sub-index, 15-16 the length n
    // (all hex), then 2n characters of data. False when a number is no hex number or the data
    // is shorter than the length says.
    static bool ParseAnswer(const QString& answer, quint16& index, QString& data, quint8& length,
                            quint8& sub);

    quint8 Bus = 0;
    quint8 Node = 0;
    quint8 Controller = 0;
};

} // namespace nodiplan
