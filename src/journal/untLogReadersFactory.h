#pragma once

#include "untLogReader.h"

#include <memory>

namespace nodilog {

// Makes the journal reader of a reader type over the event description file of that type in
// the data folder.
class TLogReadersFactory
{
public:
    // Type 1 gives the bus-unit reader, type 2 the controller reader, each over data folder +
    // "EventsType" + the type number + ".ini"; the data folder ends with its separator. Any other
    // type gives none. The caller owns the reader; the transfer stays the caller's.
    std::unique_ptr<TCustomLogReader> CreateReader(int readerType, TDataTransfer* transfer,
                                                   const QString& dataFolder) const;
};

} // namespace nodilog
