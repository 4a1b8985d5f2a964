#pragma once

// The device emulator's devices: what they hold and how they answer request frames. No I/O here;
// DevSim.h puts a Simulator on a line.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class IniFile;

namespace devsim {

// A device on the line: controller (own address, 0, 0), bus unit (controller, own address, 128),
// detector or input/output unit (controller, bus unit, own address).
struct Address
{
    quint8 controller = 0;
    quint8 bus = 0;
    quint8 node = 0;
    auto operator<=>(const Address&) const = default;
    // "01.00.00"
    QString text() const;
    static std::optional<Address> parse(const QString& text);
};

// One request as a device reads it.
struct Request
{
    QByteArray line; // the request line without frame and checksum
    int command = 0; // 0x01 read, 0x02 write
    Address address;
    quint16 index = 0;
    quint8 subIndex = 0;
    int length = 0;  // bytes asked for (read) or following (write)
    QByteArray data; // a write's data bytes
    int attempt = 1; // how many times in a row this very frame has arrived

    // Splits a request line; nullopt when it is shorter than 16 characters or not hex.
    static std::optional<Request> parse(const QByteArray& line);
};

// What a device does with a request.
struct Reply
{
    enum class Kind
    {
        Data,    // answer with the data bytes
        Refused, // answer with the length 0 and no data
        Silent,  // no answer at all
    };
    Kind kind = Kind::Data;
    QByteArray data;

    static Reply withData(const QByteArray& d) { return {Kind::Data, d}; }
    static Reply refused() { return {Kind::Refused, {}}; }
    static Reply silent() { return {Kind::Silent, {}}; }
};

// Answers the requests of one object or of a whole device. Later kinds of device content
// (parameters of a data sheet, journals, topology) are handlers of their own.
class AnswerHandler
{
public:
    virtual ~AnswerHandler() = default;
    // nullopt: not this handler's request; the next handler (and last the object store) is
    // asked.
    virtual std::optional<Reply> answer(const Request& request) = 0;
};

// The generic content of a device: data bytes by index and sub-index. Reads answer what is
// stored; writes store what they carry.
class ObjectStore
{
public:
    void set(quint16 index, quint8 subIndex, const QByteArray& data);
    std::optional<QByteArray> get(quint16 index, quint8 subIndex) const;
    bool contains(quint16 index, quint8 subIndex) const { return get(index, subIndex).has_value(); }
    int size() const { return int(m_objects.size()); }

private:
    std::map<quint32, QByteArray> m_objects;
};

// The named ways in which a device can misbehave. Faults of the simulator and of the device add.
struct Faults
{
    bool silent = false;       // never answers
    bool garbled = false;      // a character of the answer text is no hex digit
    bool lowerCase = false;    // the answer's hex letters in lower case
    bool wrongEcho = false;    // the echo of the request differs in its last character
    bool strayStart = false;   // noise with a start marker ("\x02XY") before the answer
    bool refuseAll = false;    // every request refused
    int answerFromAttempt = 1; // attempts before this one get no answer
    int delayMs = 0;           // the answer starts this late
    int silentFrom = 0;        // from this request frame on (counted from 1) no answer; 0: never
    QSet<quint32> refused;     // refused objects: index << 8 | sub-index, or index alone
                               // as 0x1000000 | index (every sub-index)
    QSet<quint32> cut;         // objects answered cut short (keys as for refused): the length
                               // field names every byte, the last one is left out

    void refuse(quint16 index) { refused.insert(0x1000000u | index); }
    void refuse(quint16 index, quint8 sub) { refused.insert(quint32(index) << 8 | sub); }
    bool isRefused(quint16 index, quint8 sub) const;
    bool isCut(quint16 index, quint8 sub) const;
    // Both sets of faults at once.
    Faults combined(const Faults& other) const;
    // Sets one fault by its name ("silent", "garbled", "lower-case", "wrong-echo",
    // "stray-start", "refuse", "from-attempt=K", "delay=MS", "silent-from=N"); false for an
    // unknown name.
    bool set(const QString& faultText);
};

class Device
{
public:
    explicit Device(Address address) : m_address(address) {}

    Address address() const { return m_address; }
    ObjectStore& store() { return m_store; }
    const ObjectStore& store() const { return m_store; }
    Faults& faults() { return m_faults; }
    const Faults& faults() const { return m_faults; }

    // A handler for one object index, asked before the store.
    void addHandler(quint16 index, std::shared_ptr<AnswerHandler> handler);
    // A handler for every request of the device, asked after the object handlers.
    void addHandler(std::shared_ptr<AnswerHandler> handler);

    // The device's own answer to a request (faults are applied by the simulator).
    Reply answer(const Request& request);

private:
    Address m_address;
    ObjectStore m_store;
    Faults m_faults;
    std::multimap<quint16, std::shared_ptr<AnswerHandler>> m_objectHandlers;
    std::vector<std::shared_ptr<AnswerHandler>> m_deviceHandlers;
};

// The devices on one line. Takes the bytes the line carries from the program and gives the
// answer frames to send back.
class Simulator
{
public:
    struct Output
    {
        QByteArray bytes;
        int delayMs = 0; // wait this long before sending
    };
    struct Stats
    {
        int frames = 0;      // request frames received
        int badChecksum = 0; // of those, with a wrong checksum (not answered)
        int answers = 0;     // answers given
    };

    Device& addDevice(Address address);
    // Makes each controller of `types` answer the topology requests for its bus units and their
    // devices: the type code of each device by its address.
    void installTopology(const std::map<Address, quint8>& types);
    Device* device(Address address);
    const std::map<Address, Device>& devices() const { return m_devices; }

    // Faults of every device.
    Faults& faults() { return m_faults; }

    // Takes received bytes; returns the answers the frames they complete ask for.
    QList<Output> receive(const QByteArray& bytes);
    // The answer to one request line (no frame); nullopt for no answer.
    std::optional<Output> answerLine(const QByteArray& line, const QByteArray& checksum);

    // Forgets the attempt count, so the next frame is attempt 1.
    void resetAttempts()
    {
        m_lastFrame.clear();
        m_attempt = 0;
    }
    const Stats& stats() const { return m_stats; }

    // The two checksum characters of a hex text: its digit pairs summed modulo 256, in
    // upper-case hex; "00" when a pair is no hex number.
    static QByteArray checksum(const QByteArray& text);
    // 0x01, line, checksum, 0x05: a request frame as the program sends it.
    static QByteArray requestFrame(const QByteArray& line);

    // Adds the devices of a description file: sections "[Device CC.BB.NN]" (hex address) with
    // object lines "IIII.SS=data hex" (or "IIII=..." for sub-index 0) and the fault keys
    // Silent, Garbled, LowerCase, WrongEcho, StrayStart, RefuseAll (0/1), AnswerFromAttempt,
    // DelayMs and Refuse (objects "IIII" or "IIII.SS", separated by commas or blanks), and
    // Parameters (a node parameter file that makes the device one with parameters: see
    // ParameterMemory.h; the object lines then change its memory); section "[Faults]" with the
    // same fault keys for every device; sections "[Journal CC.BB.NN]" with the fire and main
    // journals of a controller (JournalStore::load) or, at a bus unit's address (node 80), of a
    // bus unit (BusJournalStore::load). False with an error text for a line that
    // makes no sense.
    bool load(const IniFile& ini, QString* error);

private:
    std::map<Address, Device> m_devices;
    Faults m_faults;
    QByteArray m_frame;
    bool m_inFrame = false;
    QByteArray m_lastFrame;
    int m_attempt = 0;
    Stats m_stats;
};

} // namespace devsim
