#pragma once

// The journal reader's two record readers with the installed event descriptions, for the
// targets that decode what a device answers.

#include "untLogReaderType1.h"
#include "untLogReaderType2.h"

#include <memory>

namespace fuzz {

inline nodilog::TLogReaderType1& busUnitReader()
{
    static const auto reader = std::make_unique<nodilog::TLogReaderType1>(
        nullptr, QStringLiteral(NODI_INSTALLED_LOG_DIR "/EventsType1.ini"));
    return *reader;
}

inline nodilog::TLogReaderType2& controllerReader()
{
    static const auto reader = std::make_unique<nodilog::TLogReaderType2>(
        nullptr, QStringLiteral(NODI_INSTALLED_LOG_DIR "/EventsType2.ini"));
    return *reader;
}

} // namespace fuzz
