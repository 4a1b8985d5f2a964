/*
 * Emulates the devices on one line, turning request frames into answer frames. Bytes enter through
 * receive, which collects each frame between the start and end markers and counts how many times
 * in a row the same frame arrived. It then passes the line and its last two characters to
 * answerLine. answerLine checks the checksum, parses a Request, finds the addressed Device, merges
 * the simulator's and the device's Faults, and asks the device. The device tries its per-index
 * handlers, then its device-wide handlers, then its ObjectStore. The answer echoes the request and
 * is reshaped by the faults. load fills the devices from a description file and finishes with
 * installTopology.
 */
#include "Simulator.h"

#include "BusJournalStore.h"
#include "CodePage.h"
#include "IniFile.h"
#include "JournalStore.h"
#include "ParameterMemory.h"

#include <QDir>
#include <QFileInfo>

#include <QRegularExpression>
#include <set>

namespace devsim {

namespace {

const char frameStart = '\x01';
const char frameEnd = '\x05';
const char answerStart = '\x02';
// The echo covers the command, controller, bus, node, index and sub-index fields of the request
// line: 2+2+2+2+4+2 = 14 characters. The request's own length field is replaced by the answer's.
const int echoLength = 14;
// A frame longer than this is line noise; it is dropped.
const int maxFrame = 4096;

// Value of one hex digit of either case, or -1 for any other character.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Upper-case hex digits of a number, `digits` wide.
QByteArray hex(unsigned value, int digits)
{
    // rightJustified does not truncate, so a value wider than `digits` keeps every digit: hex(10,
    // 2) is "0A" but hex(0x1FF, 2) is "1FF".
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

// Stricter than hexValue: lower-case letters are rejected here, so "1A" gives 26 but "1a" gives
// nullopt, as does an empty field.
std::optional<unsigned> hexNumber(const QByteArray& digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    unsigned v = 0;
    for (char c : digits) {
        const int d = hexValue(c);
        if (d < 0 || (c >= 'a' && c <= 'f'))
            return std::nullopt;
        v = v * 16 + unsigned(d);
    }
    return v;
}

// "IIII" or "IIII.SS" (hex) -> index and sub-index (nullopt sub-index for "IIII").
bool parseObject(const QString& text, quint16* index, std::optional<quint8>* sub)
{
    // Unlike request lines, object names in the description may use either case; "2420.3" gives
    // index 0x2420 and sub-index 3, and "2420" leaves the sub-index empty.
    static const QRegularExpression re(
        QStringLiteral("^([0-9A-Fa-f]{1,4})(?:\\.([0-9A-Fa-f]{1,2}))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    *index = quint16(m.captured(1).toUInt(nullptr, 16));
    if (m.captured(2).isEmpty())
        sub->reset();
    else
        *sub = quint8(m.captured(2).toUInt(nullptr, 16));
    return true;
}

// Every key is read with the current value of `f` as its default, so a key the section does not
// name keeps what `f` already held. silentFrom is never read here.
bool loadFaults(const IniFile& ini, const QString& section, Faults* f, QString* error)
{
    f->silent = ini.readBool(section, QStringLiteral("Silent"), f->silent);
    f->garbled = ini.readBool(section, QStringLiteral("Garbled"), f->garbled);
    f->lowerCase = ini.readBool(section, QStringLiteral("LowerCase"), f->lowerCase);
    f->wrongEcho = ini.readBool(section, QStringLiteral("WrongEcho"), f->wrongEcho);
    f->strayStart = ini.readBool(section, QStringLiteral("StrayStart"), f->strayStart);
    f->refuseAll = ini.readBool(section, QStringLiteral("RefuseAll"), f->refuseAll);
    f->answerFromAttempt =
        ini.readInteger(section, QStringLiteral("AnswerFromAttempt"), f->answerFromAttempt);
    f->delayMs = ini.readInteger(section, QStringLiteral("DelayMs"), f->delayMs);
    // Lists of objects: "IIII" (every sub-index) or "IIII.SS", separated by commas or blanks.
    for (const auto& [key, objects] :
         {std::pair{QStringLiteral("Refuse"), &f->refused}, {QStringLiteral("Cut"), &f->cut}}) {
        const QStringList list =
            ini.readString(section, key)
                .split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
        for (const QString& r : list) {
            quint16 index = 0;
            std::optional<quint8> sub;
            if (!parseObject(r, &index, &sub)) {
                if (error)
                    *error = QStringLiteral("[%1] %2: \"%3\" is no object").arg(section, key, r);
                return false;
            }
            // Whole-index entries carry bit 24, which index << 8 | sub (at most 0xFFFFFF) never
            // reaches: "2420.03" becomes 0x242003 and "2420" becomes 0x1002420. Entries are added
            // to the set, never replaced.
            objects->insert(sub ? quint32(index) << 8 | *sub : 0x1000000u | index);
        }
    }
    return true;
}

// Keys compared in lower case, so load can skip fault keys among a device section's object lines
// in any spelling.
bool isFaultKey(const QString& key)
{
    static const QStringList keys = {
        QStringLiteral("silent"),     QStringLiteral("garbled"),
        QStringLiteral("lowercase"),  QStringLiteral("wrongecho"),
        QStringLiteral("straystart"), QStringLiteral("refuseall"),
        QStringLiteral("refuse"),     QStringLiteral("answerfromattempt"),
        QStringLiteral("delayms"),    QStringLiteral("cut")};
    return keys.contains(key.toLower());
}

} // namespace

QString Address::text() const
{
    // Address{1, 0, 0} gives "01.00.00".
    return QString::fromLatin1(hex(controller, 2) + '.' + hex(bus, 2) + '.' + hex(node, 2));
}

std::optional<Address> Address::parse(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^([0-9A-Fa-f]{1,2})\\.([0-9A-Fa-f]{1,2})\\.([0-9A-Fa-f]{1,2})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return Address{quint8(m.captured(1).toUInt(nullptr, 16)),
                   quint8(m.captured(2).toUInt(nullptr, 16)),
                   quint8(m.captured(3).toUInt(nullptr, 16))};
}

// Layout of the line: command 0-1, controller 2-3, bus 4-5, node 6-7, index 8-11, sub-index 12-13,
// length 14-15, then data as hex pairs. Every field must be upper-case hex. For example,
// "0101000024200301" is a read of 2420.03 at 01.00.00 asking for 1 byte.
std::optional<Request> Request::parse(const QByteArray& line)
{
    if (line.size() < 16)
        return std::nullopt;
    const auto command = hexNumber(line.mid(0, 2));
    const auto controller = hexNumber(line.mid(2, 2));
    const auto bus = hexNumber(line.mid(4, 2));
    const auto node = hexNumber(line.mid(6, 2));
    const auto index = hexNumber(line.mid(8, 4));
    const auto sub = hexNumber(line.mid(12, 2));
    const auto length = hexNumber(line.mid(14, 2));
    if (!command || !controller || !bus || !node || !index || !sub || !length)
        return std::nullopt;
    Request r;
    r.line = line;
    r.command = int(*command);
    r.address = Address{quint8(*controller), quint8(*bus), quint8(*node)};
    r.index = quint16(*index);
    r.subIndex = quint8(*sub);
    // The length field is kept as sent; it is not checked against the number of data bytes.
    r.length = int(*length);
    const QByteArray rest = line.mid(16);
    // An odd number of data characters cannot form whole bytes, so the whole request is rejected.
    if (rest.size() % 2 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < rest.size(); i += 2) {
        const auto b = hexNumber(rest.mid(i, 2));
        if (!b)
            return std::nullopt;
        r.data.append(char(*b));
    }
    return r;
}

void ObjectStore::set(quint16 index, quint8 subIndex, const QByteArray& data)
{
    // The key packs index and sub-index into one number (0x2420, 3 gives 0x242003); a second set
    // replaces the bytes.
    m_objects[quint32(index) << 8 | subIndex] = data;
}

std::optional<QByteArray> ObjectStore::get(quint16 index, quint8 subIndex) const
{
    const auto it = m_objects.find(quint32(index) << 8 | subIndex);
    if (it == m_objects.end())
        return std::nullopt;
    return it->second;
}

bool Faults::isRefused(quint16 index, quint8 sub) const
{
    // A request is refused under refuseAll, under an entry for its whole index, or under an entry
    // for its exact sub-index.
    return refuseAll || refused.contains(0x1000000u | index) ||
           refused.contains(quint32(index) << 8 | sub);
}

bool Faults::isCut(quint16 index, quint8 sub) const
{
    return cut.contains(0x1000000u | index) || cut.contains(quint32(index) << 8 | sub);
}

// Flags are ORed, and attempt and delay take the larger value. silentFrom takes the smaller
// nonzero value, because 0 means never: 5 and 3 give 3, and 0 and 4 give 4. The object sets are
// united.
Faults Faults::combined(const Faults& o) const
{
    Faults f = *this;
    f.silent |= o.silent;
    f.garbled |= o.garbled;
    f.lowerCase |= o.lowerCase;
    f.wrongEcho |= o.wrongEcho;
    f.strayStart |= o.strayStart;
    f.refuseAll |= o.refuseAll;
    f.answerFromAttempt = qMax(f.answerFromAttempt, o.answerFromAttempt);
    f.delayMs = qMax(f.delayMs, o.delayMs);
    if (o.silentFrom > 0 && (f.silentFrom == 0 || o.silentFrom < f.silentFrom))
        f.silentFrom = o.silentFrom;
    f.refused.unite(o.refused);
    f.cut.unite(o.cut);
    return f;
}

// The name is the text before '=', lower-cased; flag names ignore any value. For a numeric name, a
// value that is no integer returns false, and the field is left as toInt's failure result of 0.
bool Faults::set(const QString& faultText)
{
    const QString name = faultText.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    const QString value = faultText.section(QLatin1Char('='), 1).trimmed();
    bool ok = true;
    if (name == QLatin1String("silent"))
        silent = true;
    else if (name == QLatin1String("garbled"))
        garbled = true;
    else if (name == QLatin1String("lower-case"))
        lowerCase = true;
    else if (name == QLatin1String("wrong-echo"))
        wrongEcho = true;
    else if (name == QLatin1String("stray-start"))
        strayStart = true;
    else if (name == QLatin1String("refuse"))
        refuseAll = true;
    else if (name == QLatin1String("silent-from"))
        silentFrom = value.toInt(&ok);
    else if (name == QLatin1String("from-attempt"))
        answerFromAttempt = value.toInt(&ok);
    else if (name == QLatin1String("delay"))
        delayMs = value.toInt(&ok);
    else
        return false;
    return ok;
}

void Device::addHandler(quint16 index, std::shared_ptr<AnswerHandler> handler)
{
    // A multimap keeps several handlers per index, and equal_range visits them in the order they
    // were added.
    m_objectHandlers.emplace(index, std::move(handler));
}

void Device::addHandler(std::shared_ptr<AnswerHandler> handler)
{
    m_deviceHandlers.push_back(std::move(handler));
}

// The first handler that returns a reply decides. Per-index handlers come first, then device-wide
// ones, and only then the object store.
Reply Device::answer(const Request& r)
{
    const auto range = m_objectHandlers.equal_range(r.index);
    for (auto it = range.first; it != range.second; ++it)
        if (auto reply = it->second->answer(r))
            return *reply;
    for (const auto& h : m_deviceHandlers)
        if (auto reply = h->answer(r))
            return *reply;
    // A read answers the stored bytes, or refuses an object that was never set.
    if (r.command == 0x01) {
        if (auto data = m_store.get(r.index, r.subIndex))
            return Reply::withData(*data);
        return Reply::refused();
    }
    if (r.command == 0x02) {
        // A write stores its data bytes and answers them back; the length field plays no part.
        m_store.set(r.index, r.subIndex, r.data);
        return Reply::withData(r.data);
    }
    return Reply::refused();
}

Device& Simulator::addDevice(Address address)
{
    // try_emplace leaves an existing device untouched, so several sections for one address fill
    // the same Device. Its reference stays valid as std::map insertions move no elements.
    return m_devices.try_emplace(address, address).first->second;
}

Device* Simulator::device(Address address)
{
    const auto it = m_devices.find(address);
    return it == m_devices.end() ? nullptr : &it->second;
}

// Digit pairs are summed modulo 256: "0101" gives 1+1 = "02". An odd-length text ends in a
// single-digit pair, so "ABC" gives 0xAB+0xC = "B7". Any non-hex character, such as a '#', makes
// the result "00", and an empty text also gives "00". Lower-case digits are accepted here, unlike
// in hexNumber.
QByteArray Simulator::checksum(const QByteArray& text)
{
    unsigned sum = 0;
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const QByteArray pair = text.mid(i, 2);
        unsigned v = 0;
        for (char c : pair) {
            const int d = hexValue(c);
            if (d < 0)
                return "00";
            v = v * 16 + unsigned(d);
        }
        sum = (sum + v) % 256;
    }
    return hex(sum, 2);
}

QByteArray Simulator::requestFrame(const QByteArray& line)
{
    return frameStart + line + checksum(line) + frameEnd;
}

// m_frame and m_inFrame persist between calls, so a frame split over several reads is joined.
// Bytes outside a frame are dropped.
QList<Simulator::Output> Simulator::receive(const QByteArray& bytes)
{
    QList<Output> out;
    for (char c : bytes) {
        if (c == frameStart) {
            // A new start marker begins the frame anew: what came before was noise.
            m_inFrame = true;
            m_frame.clear();
            continue;
        }
        if (!m_inFrame)
            continue;
        if (c != frameEnd) {
            m_frame.append(c);
            // An over-long frame is discarded and the input is ignored up to the next start
            // marker.
            if (m_frame.size() > maxFrame) {
                m_inFrame = false;
                m_frame.clear();
            }
            continue;
        }
        m_inFrame = false;
        // Every completed frame is counted, including those whose checksum fails later, which
        // matters for silentFrom.
        ++m_stats.frames;
        // The same frame sent three times in a row arrives as attempts 1, 2 and 3; any different
        // frame starts again at 1.
        if (m_frame == m_lastFrame) {
            ++m_attempt;
        } else {
            m_lastFrame = m_frame;
            m_attempt = 1;
        }
        // The last two characters of the frame are its checksum. A frame of fewer than two
        // characters yields a shorter sum, which answerLine counts as a bad checksum.
        if (auto o = answerLine(m_frame.left(m_frame.size() - 2), m_frame.right(2)))
            out << *o;
        m_frame.clear();
    }
    return out;
}

std::optional<Simulator::Output> Simulator::answerLine(const QByteArray& line,
                                                       const QByteArray& sum)
{
    if (sum.size() != 2 || checksum(line) != sum) {
        ++m_stats.badChecksum;
        return std::nullopt;
    }
    std::optional<Request> request = Request::parse(line);
    if (!request)
        return std::nullopt;
    // m_attempt is 0 after resetAttempts or when answerLine is called directly, so the attempt is
    // at least 1.
    request->attempt = qMax(1, m_attempt);
    Device* dev = device(request->address);
    if (!dev)
        return std::nullopt; // nobody at that address
    // The per-device faults are added to the simulator-wide ones for this request only; neither
    // set is changed.
    const Faults f = m_faults.combined(dev->faults());
    // A device that falls silent in the middle of a run: the frames counted so far include this
    // one.
    if (f.silent || request->attempt < f.answerFromAttempt ||
        (f.silentFrom > 0 && m_stats.frames >= f.silentFrom))
        return std::nullopt;

    // Refusal is decided before the device is asked, so a refused write never reaches a handler or
    // the store.
    Reply reply =
        f.isRefused(request->index, request->subIndex) ? Reply::refused() : dev->answer(*request);
    if (reply.kind == Reply::Kind::Silent)
        return std::nullopt;
    // A refusal carries no bytes, which makes its length field "00".
    if (reply.kind == Reply::Kind::Refused)
        reply.data.clear();

    QByteArray data = reply.data;
    // Cutting drops only the last data byte, while the length below still counts reply.data in
    // full. Four bytes cut short therefore answer "04" followed by three bytes.
    if (f.isCut(request->index, request->subIndex))
        data.chop(1);
    // The length is masked to one byte, so a 300-byte reply announces "2C".
    QByteArray text =
        line.left(echoLength) + hex(unsigned(reply.data.size()) & 0xFF, 2) + data.toHex().toUpper();
    // The last echoed character is the low digit of the sub-index. It becomes '1' if it was '0'
    // and '0' otherwise, so "03" echoes as "00".
    if (f.wrongEcho && text.size() >= echoLength)
        text[echoLength - 1] = text[echoLength - 1] == '0' ? '1' : '0';
    // The checksum is computed after the '#' is put in, so a garbled answer always carries the
    // checksum "00".
    if (f.garbled)
        text[text.size() / 2] = '#';
    QByteArray answer = text + checksum(text);
    // The checksum digits are lower-cased with the rest of the answer, after they were computed.
    if (f.lowerCase)
        answer = answer.toLower();
    QByteArray frame;
    // The stray start marker and "XY" come before the real start marker, so a reader that does not
    // restart at each start marker reads noise.
    if (f.strayStart)
        frame += QByteArray(1, answerStart) + "XY";
    frame += answerStart + answer + frameEnd;
    ++m_stats.answers;
    // A negative delay is sent as 0.
    return Output{frame, qMax(0, f.delayMs)};
}

bool Simulator::load(const IniFile& ini, QString* error)
{
    // [Faults] goes into m_faults, which still holds whatever was set before load, and keys it
    // does not name keep those values.
    if (ini.sectionExists(QStringLiteral("Faults")) &&
        !loadFaults(ini, QStringLiteral("Faults"), &m_faults, error))
        return false;
    const QStringList sections = ini.sections();
    std::map<Address, quint8> topology;
    std::map<Address, std::shared_ptr<BusJournalHandler>> busJournals;
    std::set<Address> withParameters;
    // Sections are handled in the order ini.sections() gives them. A device named in several
    // sections collects the content of each.
    for (const QString& section : sections) {
        if (section.startsWith(QLatin1String("Journal "), Qt::CaseInsensitive)) {
            const auto address = Address::parse(section.mid(8));
            if (!address) {
                if (error)
                    *error = QStringLiteral("[%1]: no address CC.BB.NN").arg(section);
                return false;
            }
            // A bus unit (node 128 behind a bus address) keeps a bus unit's journals; any
            // other address a controller's.
            if (address->bus != 0 && address->node == 0x80) {
                // Journals are loaded into a local store first, so a section that fails to load
                // creates no device.
                BusJournalStore journals;
                if (!journals.load(ini, section, error))
                    return false;
                auto handler = BusJournalHandler::install(addDevice(*address));
                handler->store() = journals;
                // Bus-unit journal handlers are kept, so the ones whose device turns out to have
                // parameters can be told to yield once every section is read.
                busJournals[*address] = handler;
            } else {
                JournalStore journals;
                if (!journals.load(ini, section, error))
                    return false;
                JournalHandler::install(addDevice(*address))->store() = journals;
            }
            continue;
        }
        if (!section.startsWith(QLatin1String("Device "), Qt::CaseInsensitive))
            continue;
        const auto address = Address::parse(section.mid(7));
        if (!address) {
            if (error)
                *error = QStringLiteral("[%1]: no address CC.BB.NN").arg(section);
            return false;
        }
        // The device may already exist from a Journal section at the same address.
        Device& dev = addDevice(*address);
        if (!loadFaults(ini, section, &dev.faults(), error))
            return false;
        // A device with parameters: its memory comes from a node parameter file (a path
        // relative to the description file), and the object lines below change it.
        // With an argument catalogue (ArgsBase, likewise relative) it holds the file's formulas
        // as the configurator writes them.
        const QString parameters = ini.readString(section, QStringLiteral("Parameters"));
        const QString argsBase = ini.readString(section, QStringLiteral("ArgsBase"));
        std::shared_ptr<ParameterMemory> memory;
        if (!parameters.isEmpty()) {
            // Relative Parameters and ArgsBase paths are resolved against the description file's
            // folder, or against the working folder when the IniFile has no file name.
            const QDir base(ini.fileName().isEmpty() ? QDir::currentPath()
                                                     : QFileInfo(ini.fileName()).absolutePath());
            QString why;
            memory =
                installParameters(dev, base.absoluteFilePath(parameters), &why,
                                  argsBase.isEmpty() ? QString() : base.absoluteFilePath(argsBase));
            if (memory) {
                withParameters.insert(*address);
            } else {
                if (error)
                    *error = QStringLiteral("[%1] Parameters: %2").arg(section, why);
                return false;
            }
        }
        // Object lines are every key that is not a fault key, Parameters, ArgsBase or Type.
        const QStringList keys = ini.sectionKeys(section);
        for (const QString& key : keys) {
            if (isFaultKey(key) ||
                key.compare(QLatin1String("Parameters"), Qt::CaseInsensitive) == 0 ||
                key.compare(QLatin1String("ArgsBase"), Qt::CaseInsensitive) == 0)
                continue;
            if (key.compare(QLatin1String("Type"), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                // Type is a hex code from 01 to FF; 0 is rejected like a value that is no number.
                const uint code = ini.readString(section, key).trimmed().toUInt(&ok, 16);
                if (!ok || code == 0 || code > 0xFF) {
                    if (error)
                        *error =
                            QStringLiteral("[%1] Type: expected a type code 01 to FF").arg(section);
                    return false;
                }
                topology[*address] = quint8(code);
                continue;
            }
            quint16 index = 0;
            std::optional<quint8> sub;
            const QString value = ini.readString(section, key).trimmed();
            // A text in double quotes is a string: its characters in code page 1251, then 00.
            const bool text = value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
                              value.endsWith(QLatin1Char('"'));
            QByteArray digits = value.toLatin1();
            // Only spaces are removed, so "0A 1B" is read as "0A1B".
            digits.replace(' ', "");
            // A quoted value becomes code page 1251 bytes with a 00 appended. Any other value
            // becomes hex bytes, and an empty value stores an object with no bytes.
            const QByteArray data =
                text ? CodePage::encode(value.mid(1, value.size() - 2)) + QByteArray(1, '\0')
                     : QByteArray::fromHex(digits);
            if (!parseObject(key, &index, &sub) ||
                (!text && (digits.size() % 2 != 0 || data.toHex().toUpper() != digits.toUpper()))) {
                if (error)
                    *error = QStringLiteral("[%1] %2: expected IIII.SS=hex bytes or \"text\"")
                                 .arg(section, key);
                return false;
            }
            // A device with parameters takes its object lines into its parameter memory; the flag
            // tells a text from hex bytes. A bare "IIII" key means sub-index 0.
            if (memory)
                memory->set(index, sub.value_or(0), data, text);
            else
                dev.store().set(index, sub.value_or(0), data);
        }
    }
    // This runs after all sections because a Device section that adds parameters may come after
    // the Journal section at the same address.
    for (const auto& [address, handler] : busJournals)
        if (withParameters.count(address))
            handler->yieldToParameters();
    installTopology(topology);
    return true;
}

namespace {

// A controller's view of its installation: which type of bus unit stands at each bus address
// (0x2420, sub-index n: the first byte the type at address n, 18 bytes) and which type of device
// at each address of a bus unit's loop (0x2440 + the bus unit's address, sub-index n: the types
// at addresses 32 (n - 1) to 32 n - 1).
class TopologyHandler : public AnswerHandler
{
public:
    // Bus address to the type code of the bus unit at that address.
    std::map<quint8, quint8> busUnits;
    // Bus address to a map from node address to the type code of the device there.
    std::map<quint8, std::map<quint8, quint8>> devices;
    // The controller's own objects: an object line for a topology object answers in its place,
    // so a description can play a wrong answer.
    const ObjectStore* store = nullptr;

    std::optional<Reply> answer(const Request& request) override
    {
        // Only reads are answered; a write, or any object the controller's own store holds, is
        // passed on.
        if (request.command != 0x01 || (store && store->contains(request.index, request.subIndex)))
            return std::nullopt;
        QByteArray data;
        if (request.index == 0x2420) {
            // 0x2420 has sub-indices 1 to 10, one per bus address. For a bus unit of type 0x21 at
            // bus 3, reading 2420.03 gives 21 and 17 zero bytes; an empty address gives 18 zero
            // bytes.
            if (request.subIndex < 1 || request.subIndex > 10)
                return Reply::refused();
            data = QByteArray(18, '\0');
            const auto it = busUnits.find(request.subIndex);
            if (it != busUnits.end())
                data[0] = char(it->second);
        } else if (request.index > 0x2440 && request.index <= 0x2440 + 0xFF) {
            if (request.subIndex < 1 || request.subIndex > 8)
                return Reply::refused();
            const auto unit = devices.find(quint8(request.index - 0x2440));
            data = QByteArray(32, '\0');
            if (unit != devices.end())
                for (const auto& [address, type] : unit->second)
                    if (address / 32 == request.subIndex - 1)
                        data[address % 32] = char(type);
        } else {
            // Any other object is not a topology object; it goes on to the next handler.
            return std::nullopt;
        }
        return Reply::withData(data);
    }
};

} // namespace

void Simulator::installTopology(const std::map<Address, quint8>& types)
{
    std::map<quint8, std::shared_ptr<TopologyHandler>> handlers;
    // One handler is made per controller, on first use. It creates the controller device at
    // CC.00.00 if the description had none.
    const auto handler = [&](quint8 controller) {
        auto& h = handlers[controller];
        if (!h) {
            h = std::make_shared<TopologyHandler>();
            Device& dev = addDevice(Address{controller, 0, 0});
            h->store = &dev.store();
            // Bound to the objects a topology read asks for (the loops of the ten bus addresses
            // that 0x2420 tells), so that it answers before a device-wide handler: a controller
            // with parameters answers nothing else. The device-wide binding keeps the loops of
            // other addresses answered on a controller without parameters.
            dev.addHandler(0x2420, h);
            for (quint16 index = 0x2441; index <= 0x244A; ++index)
                dev.addHandler(index, h);
            // The same handler is also bound device-wide, so it is asked for every request after
            // the per-index handlers.
            dev.addHandler(h);
        }
        return h;
    };
    for (const auto& [address, type] : types) {
        if (address.bus == 0)
            continue; // a controller is not part of its own topology
        // Node 0x80 is the bus unit itself, which goes into busUnits; every other node is a device
        // on that bus unit's loop.
        if (address.node == 0x80)
            handler(address.controller)->busUnits[address.bus] = type;
        else
            handler(address.controller)->devices[address.bus][address.node] = type;
    }
}

} // namespace devsim
