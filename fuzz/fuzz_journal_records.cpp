// The journal record decoding of both reader kinds over any record text: the bus unit's records
// (event half, date-time half) and the controller's records with their object texts.

#include "FuzzSupport.h"
#include "JournalReaders.h"
#include "untLog.h"

using namespace nodilog;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    fuzz::busUnitReader();
    fuzz::controllerReader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw = fuzz::bytes(data, size);
    const TLogReaderType1& type1 = fuzz::busUnitReader();
    const TLogReaderType2& type2 = fuzz::controllerReader();
    TLog log(QStringLiteral("journal"));
    // The record as a device sends it (hex digits of the bytes), and as any text.
    for (const QString& text :
         {QString::fromLatin1(raw.toHex().toUpper()), QString::fromLatin1(raw)}) {
        const QString timeHalf = text.mid(8, 8);
        log.Insert(type1.DecodeRecord(text.left(8), timeHalf, type1.DecodeDateTime(timeHalf)));
        TLogReaderType1::ObjectText(text.left(2), text.mid(2, 2), text.mid(4, 2));
        log.Insert(type2.DecodeRecord(text));
        type2.DecodeDateTime(text);
        if (text.size() >= 2) {
            TLogReaderType2::DeviceText(text.mid(2), text.left(2),
                                        TCustomLogReader::HexToInt(text.left(2)));
            TLogReaderType2::SystemText(text.mid(2), text.left(2));
        }
    }
    return 0;
}
