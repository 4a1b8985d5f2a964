#pragma once

// Small journals for the tests of the journal grids and the export.

#include "untLog.h"

#include <memory>

using namespace nodilog;

namespace journalsamples {

struct Sample
{
    const char* type; // the event's type; nullptr: no description
    const char* text;
    const char* object;
    bool invalid;
};

// One record of every event type of the installation's styles, then a record without a
// description, an invalid one without object text, and one whose type no style has. Newest
// first, one minute apart, from 15 March 2024 10:20:30.
inline const std::vector<Sample>& everyKind()
{
    static const std::vector<Sample> samples{
        {"Fire", "ПОЖАР", "Извещатель 1.5", false},
        {"Attention", "ВНИМАНИЕ", "Извещатель 1.6", false},
        {"Fault", "Обрыв шлейфа", "Шлейф 2", false},
        {"Disable", "Отключение", "Извещатель 1.7", false},
        {"Restore", "Включение", "Извещатель 1.7", false},
        {"System", "Включение питания", "Прибор", false},
        {"Other", "Прочее событие", "Прибор", false},
        {nullptr, "", "Извещатель 3.1", false},
        {"Fire", "ПОЖАР", "", true},
        {"Unknown", "Событие без стиля", "Прибор", false},
    };
    return samples;
}

inline QDateTime sampleTime(int i)
{
    return QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30), Qt::UTC).addSecs(-60 * i);
}

inline std::unique_ptr<TLogEvent> sampleRecord(const Sample& s, const QDateTime& time)
{
    const TEvent event(QString::fromUtf8(s.type ? s.type : ""), QString::fromUtf8(s.text));
    return std::make_unique<TLogEvent>(QStringLiteral("00000000"), s.invalid,
                                       QString::fromUtf8(s.object), s.type ? &event : nullptr, time,
                                       QStringLiteral("0301"), QStringLiteral("2A"));
}

inline void fill(TLog& log, const std::vector<Sample>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        log.Insert(sampleRecord(samples[i], sampleTime(int(i))));
}

} // namespace journalsamples
