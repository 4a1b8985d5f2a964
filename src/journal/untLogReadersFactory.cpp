/*
 * Maps a reader type to its journal reader: types 1 and 2 get their reader classes and any other
 * type gets null.
 */
#include "untLogReadersFactory.h"

#include "untLogReaderType1.h"
#include "untLogReaderType2.h"

namespace nodilog {

std::unique_ptr<TCustomLogReader> TLogReadersFactory::CreateReader(int readerType,
                                                                   TDataTransfer* transfer,
                                                                   const QString& dataFolder) const
{
    // This is plain concatenation, so folder "data/" with type 2 gives "data/EventsType2.ini".
    const QString file =
        dataFolder + QStringLiteral("EventsType") + QString::number(readerType) + ".ini";
    switch (readerType) {
    case 1:
        return std::make_unique<TLogReaderType1>(transfer, file);
    case 2:
        return std::make_unique<TLogReaderType2>(transfer, file);
    default:
        return nullptr;
    }
}

} // namespace nodilog
