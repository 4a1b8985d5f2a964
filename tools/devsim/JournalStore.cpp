#include "JournalStore.h"

#include "IniFile.h"

#include "NumberText.h"

#include <QStringList>

namespace devsim {

namespace {

bool isHex(const QString& s, int digits)
{
    return s.size() == digits && NumberText::isHexDigits(s);
}

quint8 hexByte(const QString& s, int at = 0)
{
    return quint8(s.mid(at, 2).toUInt(nullptr, 16));
}

void putLe16(QByteArray& bytes, int at, quint16 v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char(v >> 8);
}

// One record of a description line; nullopt with an error text when it makes no sense.
std::optional<QByteArray> parseRecord(const QString& value, QString* error)
{
    const QString text = value.trimmed();
    if (text.startsWith(QLatin1String("raw:"), Qt::CaseInsensitive)) {
        const QString hex = text.mid(4).remove(QLatin1Char(' '));
        if (!isHex(hex, 32)) {
            *error = QStringLiteral("a raw record must be 32 hex digits: ") + text;
            return std::nullopt;
        }
        return QByteArray::fromHex(hex.toLatin1());
    }
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 5 || !isHex(parts[0], 2) || !isHex(parts[1], 2) || !isHex(parts[2], 2) ||
        !isHex(parts[3], 12)) {
        *error = QStringLiteral("a record must be CODE A B DETAILS DATE-TIME: ") + text;
        return std::nullopt;
    }
    std::array<quint8, 6> details{};
    for (int i = 0; i < 6; ++i)
        details[size_t(i)] = hexByte(parts[3], i * 2);
    const auto packed = parseRecordTime(parts, 4, error);
    if (!packed)
        return std::nullopt;
    return JournalStore::makeRecord(hexByte(parts[0]), hexByte(parts[1]), hexByte(parts[2]),
                                    details, *packed);
}

} // namespace

std::optional<quint32> parseRecordTime(const QStringList& parts, int at, QString* error)
{
    const QString text = parts.join(QLatin1Char(' '));
    if (parts.size() == at + 1 && isHex(parts[at], 8)) {
        // Written as the device stores it: least significant byte first.
        quint32 packed = 0;
        for (int i = 0; i < 4; ++i)
            packed |= quint32(hexByte(parts[at], i * 2)) << (8 * i);
        return packed;
    }
    if (parts.size() == at + 2) {
        const QDateTime t = QDateTime::fromString(parts[at] + QLatin1Char(' ') + parts[at + 1],
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid() || t.date().year() < 2000 || t.date().year() > 2063) {
            *error = QStringLiteral("a record's date-time must be yyyy-MM-dd hh:mm:ss from 2000 "
                                    "to 2063: ") +
                     text;
            return std::nullopt;
        }
        return JournalStore::packDateTime(t);
    }
    *error =
        QStringLiteral("a record's date-time must be a date and a time or 8 hex digits: ") + text;
    return std::nullopt;
}

bool readJournalLines(const IniFile& ini, const QString& section, int fireRing, int mainRing,
                      JournalLines* lines, QString* error)
{
    JournalLines read;
    QString e;
    for (const bool fire : {true, false}) {
        const QString name = fire ? QStringLiteral("Fire") : QStringLiteral("Main");
        const int ring = fire ? fireRing : mainRing;
        const qint32 start = ini.readInteger(section, name + QStringLiteral("Start"), 1);
        if (start < 1 || start > ring) {
            e = name + QStringLiteral("Start must be 1 to ") + QString::number(ring);
            break;
        }
        (fire ? read.fireStart : read.mainStart) = start;
    }
    if (e.isEmpty()) {
        for (const QString& line : ini.sectionLines(section)) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString key = line.left(eq).trimmed();
            if (key.compare(QLatin1String("Fire"), Qt::CaseInsensitive) == 0)
                read.fire << line.mid(eq + 1);
            else if (key.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0)
                read.main << line.mid(eq + 1);
            else if (key.compare(QLatin1String("FireStart"), Qt::CaseInsensitive) != 0 &&
                     key.compare(QLatin1String("MainStart"), Qt::CaseInsensitive) != 0) {
                e = QStringLiteral("unknown line: ") + line;
                break;
            }
        }
    }
    for (const bool fire : {true, false}) {
        if (!e.isEmpty())
            break;
        const QString name = fire ? QStringLiteral("Fire") : QStringLiteral("Main");
        if (ini.valueExists(section, name + QStringLiteral("Start")) &&
            (fire ? read.fire : read.main).isEmpty())
            e = name + QStringLiteral("Start needs ") + name + QStringLiteral(" records");
    }
    if (!e.isEmpty()) {
        if (error)
            *error = QStringLiteral("[") + section + QStringLiteral("]: ") + e;
        return false;
    }
    *lines = read;
    return true;
}

std::optional<JournalStore::Answer> JournalStore::answer(int command, quint16 index,
                                                         quint8 subIndex, int length,
                                                         const QByteArray& data)
{
    if (index == HeaderIndex && (subIndex == FireHeaderSub || subIndex == MainHeaderSub)) {
        if (command != 1 || length != RecordBytes)
            return Answer{true, {}};
        return Answer{false, header(subIndex == FireHeaderSub ? Fire : Main)};
    }
    if (index == RecordIndex && subIndex == SelectorSub) {
        if (command != 2 || length != SelectorLength || data.size() != 6 || data[0] != 0x00 ||
            data[1] != 0x10 || data[2] != 0x10 || (data[3] != Main && data[3] != Fire))
            return Answer{true, {}};
        m_selectedJournal = data[3];
        m_selectedNumber = int(quint8(data[4])) << 8 | int(quint8(data[5]));
        return Answer{false, data};
    }
    if (index == RecordIndex && subIndex == RecordSub) {
        if (command != 1 || length != RecordBytes || m_selectedJournal == 0)
            return Answer{true, {}};
        return Answer{false, record(Journal(m_selectedJournal), m_selectedNumber)};
    }
    return std::nullopt;
}

void JournalStore::clear(Journal journal)
{
    ring(journal) = Ring();
}

void JournalStore::put(Journal journal, int number, const QByteArray& record)
{
    if (number < 1 || number > Capacity)
        return;
    QByteArray r = record.left(16);
    if (r.size() < 16)
        r.append(QByteArray(16 - r.size(), char(0xFF)));
    ring(journal).records[number] = r;
}

void JournalStore::append(Journal journal, const QByteArray& record)
{
    Ring& r = ring(journal);
    const int number = r.newest >= Capacity || r.newest < 1 ? 1 : r.newest + 1;
    put(journal, number, record);
    r.newest = number;
}

int JournalStore::newest(Journal journal) const
{
    return ring(journal).newest;
}

void JournalStore::setNewest(Journal journal, int number)
{
    ring(journal).newest = number;
}

int JournalStore::count(Journal journal) const
{
    return int(ring(journal).records.size());
}

QByteArray JournalStore::header(Journal journal) const
{
    QByteArray h(16, char(0));
    putLe16(h, 0, quint16(count(journal)));
    putLe16(h, 2, quint16(newest(journal) + 1));
    putLe16(h, 4, quint16(Capacity));
    putLe16(h, 14, headerSum(h.left(14)));
    return h;
}

QByteArray JournalStore::record(Journal journal, int number) const
{
    const Ring& r = ring(journal);
    const auto it = r.records.find(number);
    return it == r.records.end() ? QByteArray(16, char(0xFF)) : it->second;
}

QByteArray JournalStore::makeRecord(quint8 code, quint8 a, quint8 b,
                                    const std::array<quint8, 6>& details, quint32 packedTime)
{
    QByteArray r(16, char(0));
    r[1] = char(a);
    r[2] = char(b);
    r[3] = char(code);
    for (int i = 0; i < 6; ++i)
        r[4 + i] = char(details[size_t(i)]);
    for (int i = 0; i < 4; ++i)
        r[10 + i] = char((packedTime >> (8 * i)) & 0xFF);
    putLe16(r, 14, recordSum(r.left(14)));
    return r;
}

quint32 JournalStore::packDateTime(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    return quint32(tm.second()) | quint32(tm.minute()) << 6 | quint32(d.month()) << 12 |
           quint32(tm.hour()) << 16 | quint32(d.day()) << 21 | quint32(d.year() - 2000) << 26;
}

quint16 JournalStore::headerSum(const QByteArray& bytes14)
{
    quint16 sum = 0;
    for (int i = 0; i + 1 < bytes14.size(); i += 2)
        sum = quint16(sum + (quint8(bytes14[i]) | quint8(bytes14[i + 1]) << 8));
    return sum;
}

quint16 JournalStore::recordSum(const QByteArray& bytes14)
{
    quint16 sum = 0;
    for (char c : bytes14)
        sum = quint16(sum + quint8(c));
    return sum;
}

bool JournalStore::load(const IniFile& ini, const QString& section, QString* error)
{
    JournalLines lines;
    if (!readJournalLines(ini, section, Capacity, Capacity, &lines, error))
        return false;
    JournalStore loaded;
    loaded.setNewest(Fire, lines.fireStart - 1);
    loaded.setNewest(Main, lines.mainStart - 1);
    for (const Journal journal : {Fire, Main}) {
        for (const QString& line : journal == Fire ? lines.fire : lines.main) {
            QString e;
            const auto record = parseRecord(line, &e);
            if (!record) {
                if (error)
                    *error = QStringLiteral("[") + section + QStringLiteral("]: ") + e;
                return false;
            }
            loaded.append(journal, *record);
        }
    }
    m_fire = loaded.m_fire;
    m_main = loaded.m_main;
    return true;
}

std::shared_ptr<JournalHandler> JournalHandler::install(Device& device)
{
    auto handler = std::make_shared<JournalHandler>();
    device.addHandler(JournalStore::HeaderIndex, handler);
    device.addHandler(JournalStore::RecordIndex, handler);
    return handler;
}

std::optional<Reply> JournalHandler::answer(const Request& request)
{
    const auto a = m_store.answer(request.command, request.index, request.subIndex, request.length,
                                  request.data);
    if (!a)
        return std::nullopt;
    return a->refused ? Reply::refused() : Reply::withData(a->data);
}

} // namespace devsim
