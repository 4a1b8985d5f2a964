/*
 * Reads a controller's fire and main journals through the document's request runner, one record at
 * a time. The header read fetches a 16-byte header, takes the newest record's number from its
 * pointer word and checks a 16-bit word sum. For a non-empty journal it then selects the newest
 * record by writing a selector and reads that record back for its date-time. A journal read
 * repeats the same select-then-read pair for each record, from the pointer downwards and wrapping
 * at the capacity. DecodeRecord splits a 32-digit record into fields and builds the object text
 * through ObjectText, DeviceText and SystemText, which share the spread details and their byte
 * values.
 */
#include "untLogReaderType2.h"

#include "NumberText.h"
#include "untDataTransfer.h"
#include "untLog.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>

namespace nodilog {

namespace {

// Both journals share one header object and one record window. Only the header sub and the journal
// number in the selector tell them apart.
constexpr quint16 kHeaderIndex = 0x2501;
constexpr quint16 kRecordIndex = 0x2623;
constexpr quint8 kFireHeaderSub = 3;
constexpr quint8 kMainHeaderSub = 4;
constexpr quint8 kSelectorSub = 1;
constexpr quint8 kRecordSub = 3;
// SelectRecordData builds its text from a 6-character prefix and pieces of width 2 and 4.
constexpr int kSelectorLength = 12;
// Headers and records are both 16 bytes, which is 32 hex digits in an answer.
constexpr int kRecordBytes = 16;
constexpr int kRecordDigits = 2 * kRecordBytes;

// The data of the one answer of a run; false when the run gave other than one line or the line
// does not split.
bool onlyAnswer(const QStringList& answers, QString& data, int& length)
{
    // A run that gives no line, or several, fails here, so a stray answer never passes as the
    // record.
    if (answers.size() != 1)
        return false;
    quint16 index = 0;
    quint8 sub = 0, len = 0;
    if (!TDataTransfer::ParseAnswer(answers[0], index, data, len, sub))
        return false;
    // This is the length stated in the answer line, separate from the data's own size; the header
    // read checks both.
    length = len;
    return true;
}

// A little-endian 16-bit value of 4 hex characters ("0x" + characters 3-4 + characters 1-2).
std::optional<qint32> le16(const QString& four)
{
    // For example, "3412" is read as "0x1234", which is 4660.
    return NumberText::toInt32(QStringLiteral("0x") + four.mid(2, 2) + four.left(2));
}

// The sum of the pieces of a hex text, each read by `piece`; 0 when one is no hex number.
template <typename Piece> quint16 sumOf(const QString& hex, int width, Piece piece)
{
    quint32 sum = 0;
    // The last piece is shorter than width when the text does not divide evenly. The total is cut
    // to 16 bits, so the sum is taken modulo 65536.
    for (int at = 0; at < hex.size(); at += width) {
        const auto v = piece(hex.mid(at, width));
        if (!v)
            return 0;
        sum += quint32(*v);
    }
    return quint16(sum);
}

// "0A0B0C" -> "0A 0B 0C": a blank between every two bytes, counted from the right end.
QString spread(const QString& details)
{
    QString s = details;
    // Inserting from the right end keeps the earlier positions valid; an odd-length text such as
    // "ABC" becomes "A BC".
    for (int at = int(s.size()) - 2; at > 0; at -= 2)
        s.insert(at, QLatin1Char(' '));
    return s;
}

// The byte values of spread details; missing bytes are 0. A piece longer than two digits (details
// that were not spread) can give any value, a negative one among them, so the tables that these
// values index check both ends.
std::array<int, 6> detailBytes(const QString& spreadDetails)
{
    std::array<int, 6> x{};
    const QStringList pairs = spreadDetails.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Only the first six pieces count. Missing ones stay 0, which DeviceText reads as a loop
    // device and SystemText as a plain number.
    for (int i = 0; i < 6 && i < pairs.size(); ++i)
        x[size_t(i)] = TLogReaderType2::HexToInt(pairs[i]);
    return x;
}

QString finish(const QString& text, const QString& spreadDetails)
{
    return TCustomLogReader::ObjectTextWithTail(text, spreadDetails);
}

QString dec(int v)
{
    return QString::number(v);
}

} // namespace

bool TLogReaderType2::ReadFireHeader(quint16& pointer, QDateTime& newest, const bool* cancel)
{
    return ReadHeader(kFireHeaderSub, FireJournal, pointer, newest, cancel);
}

bool TLogReaderType2::ReadMainHeader(quint16& pointer, QDateTime& newest, const bool* cancel)
{
    return ReadHeader(kMainHeaderSub, MainJournal, pointer, newest, cancel);
}

bool TLogReaderType2::ReadFireLog(TLog* log, quint16 pointer, const bool* cancel, int count)
{
    // The Capacity passed here is also the number that the read wraps to after record 1.
    return ReadRecords(log, count, cancel, Capacity, FireJournal, pointer);
}

bool TLogReaderType2::ReadMainLog(TLog* log, quint16 pointer, const bool* cancel, int count)
{
    return ReadRecords(log, count, cancel, Capacity, MainJournal, pointer);
}

bool TLogReaderType2::ReadHeader(quint8 headerSub, int journal, quint16& pointer, QDateTime& newest,
                                 const bool* cancel)
{
    pointer = 0;
    newest = QDateTime();
    TDataTransfer* const transfer = Transfer();
    if (!transfer)
        return false;
    const auto done = [transfer](bool ok) {
        transfer->ClosePort();
        return ok;
    };

    QStringList requests, answers;
    transfer->AddReadRequest(kHeaderIndex, headerSub, requests, kRecordBytes);
    if (!transfer->Exchange(requests, answers, cancel))
        return done(false);
    QString data;
    int length = 0;
    // A header cut short has no pointer to give: its missing characters are not read as one.
    if (!onlyAnswer(answers, data, length) || length < kRecordBytes || data.size() < kRecordDigits)
        return done(false);

    // Characters 4-7 hold the little-endian pointer word, one above the newest record: "2C01"
    // reads 0x012C, which is 300, so the newest record is 299.
    pointer = quint16(HexToInt(data.mid(6, 2) + data.mid(4, 2)) - 1);
    const auto stored = le16(data.mid(28, 4));
    // The sum covers the first seven words (28 digits) and is checked against the eighth word. A
    // failed sum still gives the pointer and the date-time, but the read returns false.
    const bool sumOk = stored && HeaderSum(data.left(28)) == quint16(*stored);

    // Records are numbered from 1, so a newest record of 0 is an empty journal. Its header read
    // stops here instead of selecting and reading record 0, which holds nothing: that would cost
    // two exchanges for erased memory and a meaningless newest date-time. The two exchanges
    // skipped still count as progress, so that the bar of the header phase reaches its end.
    if (pointer == 0) {
        if (transfer->OnProgress) {
            transfer->OnProgress();
            transfer->OnProgress();
        }
        return done(sumOk);
    }

    requests.clear();
    // The newest record must be selected by a write before the record window can be read.
    transfer->AddWriteRequest(kRecordIndex, kSelectorSub, requests,
                              SelectRecordData(journal, pointer), kSelectorLength);
    if (!transfer->Send(requests, cancel))
        return done(false);
    requests.clear();
    transfer->AddReadRequest(kRecordIndex, kRecordSub, requests, kRecordBytes);
    if (!transfer->Exchange(requests, answers, cancel) || !onlyAnswer(answers, data, length))
        return done(false);
    // The record is decoded only for its date-time; its own sum and description do not affect this
    // read.
    newest = DecodeRecord(data)->DateTime;
    return done(sumOk);
}

bool TLogReaderType2::ReadRecords(TLog* log, int count, const bool* cancel, int capacity,
                                  int journal, quint16 pointer)
{
    if (pointer == 0)
        return true;
    TDataTransfer* const transfer = Transfer();
    if (!transfer || !log)
        return false;

    const int total = RecordsToRead(count, capacity);
    int number = pointer;
    bool ok = true;
    QStringList requests, answers;
    // The loop stops at the first failed send or exchange; records inserted before it stay in the
    // journal.
    for (int i = 0; i < total && ok; ++i) {
        requests.clear();
        transfer->AddWriteRequest(kRecordIndex, kSelectorSub, requests,
                                  SelectRecordData(journal, number), kSelectorLength);
        ok = transfer->Send(requests, cancel);
        if (!ok)
            break;
        requests.clear();
        transfer->AddReadRequest(kRecordIndex, kRecordSub, requests, kRecordBytes);
        QString data;
        int length = 0;
        ok = transfer->Exchange(requests, answers, cancel) && onlyAnswer(answers, data, length);
        if (!ok)
            break;
        log->Insert(DecodeRecord(data));
        // After record 1 the walk wraps to capacity: pointer 2 with count 4 reads 2, 1, capacity
        // and capacity - 1.
        number = number <= 1 ? capacity : number - 1;
    }
    transfer->ClosePort();
    return ok;
}

std::unique_ptr<TLogEvent> TLogReaderType2::DecodeRecord(const QString& data) const
{
    const auto part = [&data](int from, int width, const char* filler) {
        // A field the data does not reach is filled with F digits of its width, so a short record
        // still decodes but is marked invalid.
        return data.size() >= from + width ? data.mid(from, width) : QString::fromLatin1(filler);
    };
    // Characters 0-1 are not read. a is at 2-3, b at 4-5, the code at 6-7, six detail bytes at
    // 8-19, the date-time at 20-27 and the sum at 28-31.
    const QString a = part(2, 2, "FF");
    const QString b = part(4, 2, "FF");
    const QString code = part(6, 2, "FF");
    const QString details = part(8, 12, "FFFFFFFFFFFF");
    const QString time = part(20, 8, "FFFFFFFF");
    const QString sum = part(28, 4, "FFFF");

    const QString objectText = ObjectText(a, b, details, code);
    const TEvent* const event = FindEvent(code);
    const auto stored = le16(sum);
    // A record is invalid when it is short, its code has no description, a lies outside 1 to 68
    // (giving an empty object text), or the byte sum of its first 14 bytes differs from the stored
    // little-endian sum.
    const bool invalid = data.size() < kRecordDigits || !event || objectText.isEmpty() || !stored ||
                         RecordSum(data.left(28)) != quint16(*stored);
    return std::make_unique<TLogEvent>(time, invalid, objectText, event, DecodeDateTime(time),
                                       a + b, code);
}

QString TLogReaderType2::ObjectText(const QString& aText, const QString& bText,
                                    const QString& details, const QString& code) const
{
    const int a = HexToInt(aText);
    const int b = HexToInt(bText);
    // Details of two characters or fewer are left as they are; longer ones are spread so that
    // detailBytes can split them.
    const QString sd = details.size() > 2 ? spread(details) : details;

    // a alone picks the unit family: 1-16 shows the type unless b is 1, 17 uses the system text,
    // and 18-68 fall into four ranges with their prefixes. Any other a gives an empty text, and so
    // an invalid record.
    if (a >= 1 && a <= 16) {
        if (b == 1)
            return QStringLiteral("БША:") + dec(a) + QLatin1Char(' ') + DeviceText(sd, code, a);
        return QStringLiteral("БША:") + dec(a) + QStringLiteral(" тип:") + dec(b) +
               QLatin1Char(';') + DeviceText(sd, code, a);
    }
    if (a == 17)
        return QStringLiteral("АСК ") + dec(a) + QLatin1Char('-') + SystemText(sd, code);
    QString prefix;
    if (a == 18 || a == 19)
        prefix = QStringLiteral("Выносной АСК:");
    else if (a == 20 || a == 21)
        prefix = QStringLiteral("АСКПТ:");
    else if (a >= 22 && a <= 38)
        prefix = QStringLiteral("ИТ:");
    else if (a >= 39 && a <= 68)
        prefix = QStringLiteral("БКИ:");
    else
        return {};
    return prefix + dec(a) + QLatin1Char(';') + DeviceText(sd, code, a);
}

QString TLogReaderType2::DeviceText(const QString& spreadDetails, const QString& code, int a)
{
    static const char* const fixed[] = {
        nullptr,
        "Связь в ШС",
        "Питание БША",
        "ВХОД ШС БША",
        "ВЫХОД ШС БША",
        "ИЗМЕРЕНИЕ БША",
        "КОНФИГУРАЦИЯ БША",
        "ШЛЕЙФА",
        "ДВОЙНОЙ ZIRUV БША",
        "РЕЗЕРВНОЕ ПИТАНИЕ БША",
        "ИЗВЕЩАТЕЛЯ в ШС",
        "БВВ в ШС",
        "ДВОЙНОЙ ZIRUV ИЗВЕЩАТЕЛЕЙ в ШС",
        "ДВОЙНОЙ ZIRUV БВВ в ШС",
        "ОСНОВНОГО ПИТАНИЯ У БВВ в ШС",
        "РЕЗЕРВНОГО ПИТАНИЯ У БВВ в ШС",
        "Связь извещателя",
        "Питание извещателя",
        "ВХОД Х3 ШС извещателя",
        "ВЫХОД Х4 ШС извещателя",
        "ИЗМЕРЕНИЕ извещателя",
        "КОНФИГУРАЦИЯ извещателя",
        "ВНЕШНЯЯ извещателя",
        "ШЛЕЙФА у извещателя",
        "Связь БВВ",
        "Питание БВВ",
        "ВХОД  ШС БВВ",
        "ВЫХОД  ШС БВВ",
        "ИЗМЕРЕНИЕ БВВ",
        "КОНФИГУРАЦИЯ БВВ",
        "ВНЕШНЯЯ БВВ",
        "ШЛЕЙФА у БВВ",
    };
    // x[3] picks the branch: 0 names a loop device from x[0], x[1] and x[2]; 1 to 31 index the
    // fixed texts; anything else, negative values among them, gives the undefined text.
    const auto x = detailBytes(spreadDetails);
    const int c = HexToInt(code);
    QString r;
    if (x[3] == 0) {
        // A device of a loop: its kind, its address in the loop and its number.
        QString w = QStringLiteral("      ");
        // Below 128, x[0] is a detector, and 129 to 227 is a unit; 128 and values above 227 keep
        // the six blanks.
        if (x[0] < 128) {
            static const char* const kinds[] = {" Изв. ", " ИПД  ", " ИПТ  ", " ИПР  "};
            if (x[1] >= 0 && x[1] <= 3)
                w = QString::fromUtf8(kinds[x[1]]);
            // These codes set a single blank, which also drops the x[2] suffix below.
            if ((c >= 10 && c <= 21) || c == 32 || (c >= 138 && c <= 149) || c == 160)
                w = QStringLiteral(" ");
        } else if (x[0] >= 129 && x[0] <= 227) {
            static const char* const kinds[] = {" БВВ  ", " БВВ  ", " БВВП ", " БСП  "};
            if (x[1] >= 0 && x[1] <= 3)
                w = QString::fromUtf8(kinds[x[1]]);
        }
        // From a = 17 on, two blanks replace any kind, and the x[2] suffix stays.
        if (a >= 17)
            w = QStringLiteral("  ");
        // Example: details "05 01 03 00", code "02" and a 4 give the detector kind at index 1,
        // then "5", then the number sign and "3".
        r = w + (x[0] != 0 ? dec(x[0]) : QString());
        if (x[2] != 0 && w.size() != 1)
            r += QStringLiteral(" № ") + dec(x[2]);
    } else if (x[3] >= 1 && x[3] <= 31) {
        // Slot 0 is never read here, because an x[3] of 0 took the branch above.
        r = QString::fromUtf8(fixed[x[3]]);
    } else {
        r = QStringLiteral("неопределено");
    }
    return finish(r, spreadDetails);
}

QString TLogReaderType2::SystemText(const QString& spreadDetails, const QString&)
{
    static const char* const fixed[] = {
        nullptr,
        "Ключ ЗВУК(вход БВС)",
        "Ключ Свет(вход БВС)",
        "Извещатель(вход БВС)",
        "Оповещатель(вход БВС)",
        "ПЦН(вход БВС)",
        "ПТ(вход БВС)",
        "Внешний ИП(вход БВС)",
        "Установки системы не верны",
        nullptr,
        nullptr,
        "Неверный пароль",
        nullptr,
        "Очистка журнала",
        "Ошибка журнала",
        "АСК - ПОЖАР",
        "АСК - ВНИМАНИЕ",
        "АСК - НЕИСПРАВНОСТЬ",
        "Основного источника",
        "Резервного источника",
        "НОРМА",
        "Кл. ПОЖАР",
        "Кл. НЕИСПРАВНОСТЬ",
        "Кл. ЗВУК",
        "Кл. СВЕТ",
        "Кл. РЕЛЕ1",
        "Кл. РЕЛЕ2",
        "Кл. РЕЛЕ3",
        "Кл. ОХРАНА",
        "Коммуникатор",
    };
    const auto x = detailBytes(spreadDetails);
    // x[0] is the user level in the three user cases, and the plain number when x[3] is 0.
    const QString level = QStringLiteral(" уровень ") + dec(x[0]);
    QString r;
    // The table's null slots 9, 10 and 12 each have their own case, so the default branch only
    // reaches slots that hold text.
    switch (x[3]) {
    case 0:
        // ".." stands for a zero x[0].
        r = x[0] != 0 ? dec(x[0]) : QStringLiteral("..");
        break;
    case 9:
        r = QStringLiteral("Выход из меню по таймеру пользователя ") + dec(x[1]) + level;
        break;
    case 10:
        r = QStringLiteral("Вход Пользователя") + dec(x[1]) + level;
        break;
    case 12:
        r = QStringLiteral("Выход пользователя") + dec(x[1]) + level;
        break;
    default:
        r = x[3] >= 1 && x[3] <= 29 ? QString::fromUtf8(fixed[x[3]])
                                    : QStringLiteral("неопределено");
    }
    return finish(r, spreadDetails);
}

int TLogReaderType2::RecordsToRead(int count, int capacity)
{
    // A count of -3 reads nothing, and a count above capacity reads capacity records, each needing
    // a select and a read.
    return std::max(0, std::min(count, capacity));
}

QString TLogReaderType2::SelectRecordData(int journal, int record)
{
    // The journal and record are masked to 8 and 16 bits before formatting, so neither exceeds its
    // width of 2 or 4 hex digits.
    return QStringLiteral("001010") + NumberText::toHex(quint64(journal & 0xFF), 2) +
           NumberText::toHex(quint64(record & 0xFFFF), 4);
}

quint16 TLogReaderType2::HeaderSum(const QString& hex)
{
    // Header sum of seven little-endian 4-digit words: "0100" and "0200" add up to 3.
    return sumOf(hex, 4, le16);
}

quint16 TLogReaderType2::RecordSum(const QString& hex)
{
    // Record sum of single bytes of 2 digits each: "0102" adds 1 + 2 = 3, and 28 digits give 14
    // bytes.
    return sumOf(hex, 2, [](const QString& pair) {
        return NumberText::toInt32(QStringLiteral("0x") + pair);
    });
}

} // namespace nodilog
