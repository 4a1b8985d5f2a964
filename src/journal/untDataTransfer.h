#pragma once

// The journal reader's request runner: owns the serial link to the device, holds the address of
// the device whose journals are read, builds the journal request lines, runs them and splits the
// answers into their fields.
//
// On the shared core: the link makes 5 send attempts; a failed line reported through OnError
// closes the port; a run that went through leaves the port open, because every header read and
// every journal read of the readers ends with ClosePort (also after a failure).

#include "untTransferCore.h"

#include <QString>
#include <QStringList>

class SerialCapture;
class TProcessCtrl;

namespace nodilog {

class TDataTransfer : public TTransferCore
{
public:
    static constexpr int Attempts = 5;

    // The link over the main window's capture component (not owned). Without a run-mode object
    // the program's one is told of a port that cannot be opened.
    explicit TDataTransfer(SerialCapture* capture, TProcessCtrl* processCtrl = nullptr);

    // Appends the read line (TTransferCore's layout): "01", Controller, Bus, Node, the index in
    // four digits, sub, and the count in upper-case hex with at least two digits.
    void AddReadRequest(quint16 index, quint8 sub, QStringList& list, int count) const;
    // Appends the write line: "02", Controller, Bus, Node, the index in four digits, sub, the
    // length in upper-case hex with at least two digits, then the data text unchanged. The length
    // is the caller's.
    void AddWriteRequest(quint16 index, quint8 sub, QStringList& list, const QString& data,
                         int length) const;

    // Runs the lines and keeps one answer per line that went through. The cancel flag belongs
    // to the caller (the progress window) and is only read.
    bool Exchange(const QStringList& requests, QStringList& answers, const bool* cancel);
    // Runs the lines and keeps no answers.
    bool Send(const QStringList& requests, const bool* cancel);

    // Splits an answer line: characters 9-12 the index, 13-14 the sub-index, 15-16 the length n
    // in bytes (all hex), then up to 2n characters of data. False when a field is no hex number
    // or is cut short by the end of the line; outputs set before that keep their values.
    static bool ParseAnswer(const QString& answer, quint16& index, QString& data, quint8& length,
                            quint8& sub);

private:
    QString Prefix(quint8 command, quint16 index, quint8 sub) const;
};

} // namespace nodilog
