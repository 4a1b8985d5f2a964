// The journal reader's answer parser: the input's lines are device answers, split into their
// fields and handed on as the record readers of both kinds hand them on (date-time halves and
// event halves of the bus unit's records, the controller's records and header with their sums),
// into a journal.

#include "FuzzSupport.h"
#include "JournalReaders.h"
#include "untDataTransfer.h"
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
    const QStringList answers =
        QString::fromLatin1(fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    const TLogReaderType1& type1 = fuzz::busUnitReader();
    const TLogReaderType2& type2 = fuzz::controllerReader();
    TLog log(QStringLiteral("journal"));
    QString timeHalf;
    QDateTime time;
    for (const QString& answer : answers) {
        quint16 index = 0;
        quint8 sub = 0, length = 0;
        QString part;
        if (!TDataTransfer::ParseAnswer(answer, index, part, length, sub))
            continue;
        if (sub % 2 == 0) {
            timeHalf = part;
            time = type1.DecodeDateTime(part);
        } else {
            log.Insert(type1.DecodeRecord(part, timeHalf, time));
        }
        TLogReaderType2::HeaderSum(part.left(28));
        TLogReaderType2::RecordSum(part.left(28));
        log.Insert(type2.DecodeRecord(part));
    }
    // The journal merges as the reader merges its fire and main journals.
    TLog composite(QStringLiteral("composite"));
    BuildCompositeLog(composite, log, log, nullptr);
    return 0;
}
