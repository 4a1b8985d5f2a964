/*
 * Plays a controller's fire and main journals: description lines are read and parsed into two
 * record rings, and requests for the header, selector and record objects are answered from them. A
 * load first gathers the section's start numbers and record lines, then fills copies of both rings
 * and puts them in place only when every line has parsed. Reading a record takes two requests in
 * order: a selector write stores the journal and record number, and each later record read answers
 * that number until another selector write changes it. JournalHandler registers one store on the
 * device under both object indexes and turns its answers into replies.
 */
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

// Two hex characters from position `at`; callers check the text with isHex first. For example,
// hexByte("0502", 2) is 0x02.
quint8 hexByte(const QString& s, int at = 0)
{
    return quint8(s.mid(at, 2).toUInt(nullptr, 16));
}

// Writes the low byte first, so 0x4650 puts 50 at `at` and 46 after it.
void putLe16(QByteArray& bytes, int at, quint16 v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char(v >> 8);
}

// One record of a description line; nullopt with an error text when it makes no sense.
std::optional<QByteArray> parseRecord(const QString& value, QString* error)
{
    const QString text = value.trimmed();
    // Blanks are taken out before counting, so spaced digits still need to come to exactly 32.
    // They become the 16 bytes kept as written, sum included.
    if (text.startsWith(QLatin1String("raw:"), Qt::CaseInsensitive)) {
        const QString hex = text.mid(4).remove(QLatin1Char(' '));
        if (!isHex(hex, 32)) {
            *error = QStringLiteral("a raw record must be 32 hex digits: ") + text;
            return std::nullopt;
        }
        return QByteArray::fromHex(hex.toLatin1());
    }
    // The line splits into CODE, A, B and DETAILS, then one or two date-time parts that
    // parseRecordTime checks. Fewer than five parts cannot hold them all.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 5 || !isHex(parts[0], 2) || !isHex(parts[1], 2) || !isHex(parts[2], 2) ||
        !isHex(parts[3], 12)) {
        *error = QStringLiteral("a record must be CODE A B DETAILS DATE-TIME: ") + text;
        return std::nullopt;
    }
    std::array<quint8, 6> details{};
    // DETAILS "050200000000" gives the bytes 05 02 00 00 00 00, in the order written.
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
    // With exactly one part left of 8 hex digits, the bytes are packed low byte first: "4931EE61"
    // gives 0x61EE3149.
    if (parts.size() == at + 1 && isHex(parts[at], 8)) {
        // Written as the device stores it: least significant byte first.
        quint32 packed = 0;
        for (int i = 0; i < 4; ++i)
            packed |= quint32(hexByte(parts[at], i * 2)) << (8 * i);
        return packed;
    }
    // Exactly two parts left means a date and a time. The year limit matches the six bits
    // packDateTime has for year - 2000 (0 to 63).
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

// Works in three passes and stops at the first error: the start numbers, then the record lines,
// then the check that an explicitly written start has records. `lines` is written only on success.
bool readJournalLines(const IniFile& ini, const QString& section, int fireRing, int mainRing,
                      JournalLines* lines, QString* error)
{
    JournalLines read;
    QString e;
    for (const bool fire : {true, false}) {
        const QString name = fire ? QStringLiteral("Fire") : QStringLiteral("Main");
        const int ring = fire ? fireRing : mainRing;
        // A missing start reads as 1; 0, or one above the ring size, is refused.
        const qint32 start = ini.readInteger(section, name + QStringLiteral("Start"), 1);
        if (start < 1 || start > ring) {
            e = name + QStringLiteral("Start must be 1 to ") + QString::number(ring);
            break;
        }
        (fire ? read.fireStart : read.mainStart) = start;
    }
    if (e.isEmpty()) {
        // Section lines come in file order, so records stay oldest first. The text after the first
        // '=' is kept untrimmed, since parseRecord trims it.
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
        // valueExists, not the value read above, tells whether a start was written. So an explicit
        // FireStart=1 without Fire records is refused, while an omitted one is not.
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

// Each object checks the command and the length field first, so a request of the wrong kind is
// refused and the selection is left unchanged.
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
        // The record number in the selector is big-endian: 00 10 10 02 00 05 selects fire record
        // 5. A number of 0 or above the ring size is kept as given, and a later read of it gives
        // FF bytes.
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

void RecordRing::clear()
{
    m_records.clear();
    m_newest = 0;
}

void RecordRing::put(int number, const QByteArray& record)
{
    if (number < 1 || number > m_size)
        return;
    // Every stored record has exactly the record size: a 10-byte input gains six FF bytes, and a
    // 20-byte one loses its last four.
    QByteArray r = record.left(m_recordBytes);
    if (r.size() < m_recordBytes)
        r.append(QByteArray(m_recordBytes - r.size(), char(0xFF)));
    // A number already held is replaced, so count(), the map's size, stays at most the ring size,
    // and wrapping overwrites the oldest records.
    m_records[number] = r;
}

void RecordRing::append(const QByteArray& record)
{
    // In a ring of 18000, a newest of 18000, 0 or anything out of range gives 1, and a newest of 7
    // gives 8.
    const int number = m_newest >= m_size || m_newest < 1 ? 1 : m_newest + 1;
    put(number, record);
    m_newest = number;
}

QByteArray RecordRing::record(int number) const
{
    const auto it = m_records.find(number);
    // A number with no record gives a full record of FF bytes rather than an empty array, so the
    // answer keeps the record size.
    return it == m_records.end() ? QByteArray(m_recordBytes, char(0xFF)) : it->second;
}

bool fillRings(RecordRing& fire, RecordRing& main, const JournalLines& lines,
               const QString& section,
               const std::function<std::optional<QByteArray>(const QString&, QString*)>& parse,
               QString* error)
{
    // Filled apart, so that a bad line leaves the rings as they were.
    RecordRing loadedFire = fire;
    RecordRing loadedMain = main;
    // The copies keep each ring's size and record size, and clearing them makes a load replace a
    // journal rather than add to it.
    loadedFire.clear();
    loadedMain.clear();
    // The newest starts one before the start number, so the first append lands on it: MainStart=5
    // sets the newest to 4, and the first Main line becomes record 5.
    loadedFire.setNewest(lines.fireStart - 1);
    loadedMain.setNewest(lines.mainStart - 1);
    for (const bool isFire : {true, false}) {
        for (const QString& line : isFire ? lines.fire : lines.main) {
            QString e;
            const auto record = parse(line, &e);
            if (!record) {
                if (error)
                    *error = QStringLiteral("[") + section + QStringLiteral("]: ") + e;
                return false;
            }
            (isFire ? loadedFire : loadedMain).append(*record);
        }
    }
    // Only here, after every line has parsed, do the real rings change.
    fire = loadedFire;
    main = loadedMain;
    return true;
}

void JournalStore::clear(Journal journal)
{
    ring(journal).clear();
}

void JournalStore::put(Journal journal, int number, const QByteArray& record)
{
    ring(journal).put(number, record);
}

void JournalStore::append(Journal journal, const QByteArray& record)
{
    ring(journal).append(record);
}

int JournalStore::newest(Journal journal) const
{
    return ring(journal).newest();
}

void JournalStore::setNewest(Journal journal, int number)
{
    ring(journal).setNewest(number);
}

int JournalStore::count(Journal journal) const
{
    return ring(journal).count();
}

// With 3 records and newest 3, the words are 3, 4 and 18000 (0x4650), so the sum is 0x4657.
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
    return ring(journal).record(number);
}

// The time goes low byte first into bytes 10 to 13, so 0x61EE3149 is stored as 49 31 EE 61.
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

// 2024-03-15 14:05:09 gives 9 | 5<<6 | 3<<12 | 14<<16 | 15<<21 | 24<<26 = 0x61EE3149. The year
// must be 2000 to 2063 for year - 2000 to fit the top six bits, and parseRecordTime checks this
// before packing.
quint32 JournalStore::packDateTime(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    return quint32(tm.second()) | quint32(tm.minute()) << 6 | quint32(d.month()) << 12 |
           quint32(tm.hour()) << 16 | quint32(d.day()) << 21 | quint32(d.year() - 2000) << 26;
}

// Adds little-endian 16-bit words, wrapping at 65536; an odd trailing byte is not counted.
quint16 JournalStore::headerSum(const QByteArray& bytes14)
{
    quint16 sum = 0;
    for (int i = 0; i + 1 < bytes14.size(); i += 2)
        sum = quint16(sum + (quint8(bytes14[i]) | quint8(bytes14[i + 1]) << 8));
    return sum;
}

// Adds single bytes, wrapping at 65536; 14 bytes of FF give 3570.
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
    return fillRings(m_fire, m_main, lines, section, parseRecord, error);
}

// A single handler serves both indexes, so the selection made through 0x2623 and the headers of
// 0x2501 share one store.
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
    return a->reply();
}

} // namespace devsim
