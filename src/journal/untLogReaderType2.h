#pragma once

#include "untLogReader.h"

// The journal reader of controllers (reader type 2), over "EventsType2.ini".
class TLogReaderType2 : public TCustomLogReader
{
public:
    TLogReaderType2(TDataTransfer* transfer, const QString& eventsFile)
        : TCustomLogReader(2, transfer, eventsFile)
    {
    }

    quint16 FireCapacity() const override { return 18000; }
    quint16 MainCapacity() const override { return 18000; }
    quint16 RequestsPerRecord() const override { return 2; }
    quint16 FireHeaderRequests() const override { return 3; }
    quint16 MainHeaderRequests() const override { return 3; }

    // Reading this kind's journals is not built yet: every read fails and sends nothing.
    bool ReadFireHeader(quint16& pointer, QDateTime& newest, const bool* cancel) override;
    bool ReadMainHeader(quint16& pointer, QDateTime& newest, const bool* cancel) override;
    bool ReadFireLog(TLog* log, quint16 pointer, const bool* cancel, int count) override;
    bool ReadMainLog(TLog* log, quint16 pointer, const bool* cancel, int count) override;
};
