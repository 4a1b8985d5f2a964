#include "untDictionary.h"

#include "Clock.h"
#include "FileStamp.h"
#include "IniFile.h"
#include "NumberText.h"
#include "Paths.h"
#include "untNodeFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

const QString kFileInfo = NodeFile::FileInfo;
const QString kDeviceInfo = NodeFile::DeviceInfo;
const QString kDeviceComissioning = NodeFile::DeviceComissioning;
const QString kComments = NodeFile::Comments;
const QString kTypeDefinitions = NodeFile::TypeDefinitions;
const QString kSupportedObjects = NodeFile::SupportedObjects;

const QString kParameterName = NodeFile::ParameterName;
const QString kUserText = NodeFile::UserText;
const QString kObjectType = NodeFile::ObjectType;
const QString kDataType = NodeFile::DataType;
const QString kAccessType = NodeFile::AccessType;
const QString kDefaultValue = NodeFile::DefaultValue;
const QString kPDOMapping = NodeFile::PDOMapping;
const QString kLowLimit = NodeFile::LowLimit;
const QString kHighLimit = NodeFile::HighLimit;
const QString kParameterValue = NodeFile::ParameterValue;
const QString kDenotation = NodeFile::Denotation;
const QString kHidden = NodeFile::Hidden;
const QString kSubNumber = NodeFile::SubNumber;

// The object lists, in the order they are read and written.
const QString& objectListSection(int list)
{
    static const QString names[3] = {NodeFile::MandatoryObjects, NodeFile::OptionalObjects,
                                     NodeFile::ManufacturerObjects};
    return names[list];
}
constexpr int kObjectLists = 3;

// More objects than there are indexes, or more comment lines than any device carries, can only
// come from a damaged count; reading them would exhaust memory.
constexpr qint32 kMaxCount = 65535;

struct HeaderKey
{
    const QString& section;
    QLatin1String key;
    QString TDictionary::*field;
};

// The 22 header texts in the order they are read and written.
const std::vector<HeaderKey>& headerKeys()
{
    static const std::vector<HeaderKey> keys = {
        {kFileInfo, NodeFile::Description, &TDictionary::Description},
        {kFileInfo, NodeFile::CreatedBy, &TDictionary::CreatedBy},
        {kFileInfo, NodeFile::ModifiedBy, &TDictionary::ModifiedBy},
        {kFileInfo, NodeFile::CreationTime, &TDictionary::CreationTime},
        {kFileInfo, NodeFile::CreationDate, &TDictionary::CreationDate},
        {kFileInfo, NodeFile::ModificationTime, &TDictionary::ModificationTime},
        {kFileInfo, NodeFile::ModificationDate, &TDictionary::ModificationDate},
        {kFileInfo, NodeFile::FileName, &TDictionary::FileName},
        {kFileInfo, NodeFile::FileVersion, &TDictionary::FileVersion},
        {kFileInfo, NodeFile::EDSVersion, &TDictionary::EDSVersion},
        {kDeviceInfo, NodeFile::VendorName, &TDictionary::VendorName},
        {kDeviceInfo, NodeFile::VendorNumber, &TDictionary::VendorNumber},
        {kDeviceInfo, NodeFile::ProductName, &TDictionary::ProductName},
        {kDeviceInfo, NodeFile::ProductNumber, &TDictionary::ProductNumber},
        {kDeviceInfo, NodeFile::RevisionNumber, &TDictionary::RevisionNumber},
        {kDeviceInfo, NodeFile::OrderCode, &TDictionary::OrderCode},
        {kDeviceComissioning, NodeFile::NodeID, &TDictionary::NodeID},
        {kDeviceComissioning, NodeFile::NodeName, &TDictionary::NodeName},
        {kDeviceComissioning, NodeFile::Baudrate, &TDictionary::Baudrate},
        {kDeviceComissioning, NodeFile::NetNumber, &TDictionary::NetNumber},
        {kDeviceComissioning, NodeFile::CANopenManager, &TDictionary::CANopenManager},
        {kDeviceComissioning, NodeFile::LSS_SerialNumber, &TDictionary::LSS_SerialNumber},
    };
    return keys;
}

QString sectionOf(quint16 index)
{
    return NodeFile::ObjectSection(index);
}

QString subSectionOf(const QString& objectSection, uint subIndex)
{
    return NodeFile::SubSection(objectSection, subIndex);
}

// "09:05AM", "12:30PM": a 12-hour dial without a blank before the half of the day.
QString timeText(const QTime& t)
{
    const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

// "03-07-2026": month, day, year.
QString dateText(const QDate& d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.year());
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A file that holds none of the sections a node parameter file has (an empty file, random bytes,
// some other text) is no node parameter file: read as one it would give an empty data sheet,
// and a save would then put that in place of the file.
bool holdsDataSheetSection(const IniFile& ini)
{
    static const QStringList named = {
        kFileInfo,        kDeviceInfo,          kDeviceComissioning,  kComments,
        kTypeDefinitions, objectListSection(0), objectListSection(1), objectListSection(2)};
    const QStringList sections = ini.sections();
    return std::any_of(sections.cbegin(), sections.cend(), [](const QString& s) {
        return named.contains(s, Qt::CaseInsensitive) || NodeFile::IsEntrySection(s);
    });
}

// Reads one node parameter file from an INI object into a fresh data sheet and stops at the
// first text that must be a number and is not, remembering where.
class DataSheetReader
{
public:
    DataSheetReader(const IniFile& ini, const QString& path) : m_ini(ini), m_path(path) {}

    bool read(TDictionary& d);
    QString error() const { return m_error; }

private:
    std::optional<qint32> integer(const QString& section, const QString& key, const QString& def);
    std::optional<qint32> count(const QString& section, const QString& key);
    bool readEntry(TElement& e, const QString& section, bool object);
    bool fail(const QString& section, const QString& key, const QString& what);

    const IniFile& m_ini;
    QString m_path;
    QString m_error;
};

bool DataSheetReader::fail(const QString& section, const QString& key, const QString& what)
{
    m_error = QStringLiteral("Файл \"%1\", раздел [%2], ключ \"%3\": %4")
                  .arg(QFileInfo(m_path).absoluteFilePath(), section, key, what);
    return false;
}

std::optional<qint32> DataSheetReader::integer(const QString& section, const QString& key,
                                               const QString& def)
{
    const QString text = m_ini.readString(section, key, def);
    const std::optional<qint32> v = NumberText::toInt32(text);
    if (!v)
        fail(section, key, QStringLiteral("\"%1\" не является целым числом").arg(text));
    return v;
}

std::optional<qint32> DataSheetReader::count(const QString& section, const QString& key)
{
    const qint32 n = m_ini.readInteger(section, key, 0);
    if (n > kMaxCount) {
        fail(section, key,
             QStringLiteral("число %1 больше допустимого (%2)").arg(n).arg(kMaxCount));
        return std::nullopt;
    }
    return n;
}

bool DataSheetReader::readEntry(TElement& e, const QString& section, bool object)
{
    e.ParameterName = m_ini.readString(section, kParameterName);
    if (object)
        e.UserText = m_ini.readString(section, kUserText);
    const auto objectType = integer(section, kObjectType, QStringLiteral("0"));
    if (!objectType)
        return false;
    e.ObjectType = quint8(*objectType);
    const auto dataType = integer(section, kDataType, QStringLiteral("0"));
    if (!dataType)
        return false;
    e.SetDataType(quint8(*dataType));
    e.AccessType =
        TElement::ParseAccess(m_ini.readString(section, kAccessType, QStringLiteral("0")));
    e.SetLowLimit(m_ini.readString(section, kLowLimit));
    e.SetHighLimit(m_ini.readString(section, kHighLimit));
    e.SetDefaultValue(m_ini.readString(section, kDefaultValue));
    e.ParameterValue = m_ini.readString(section, kParameterValue, e.DefaultValue);
    const auto pdo = integer(section, kPDOMapping, QStringLiteral("-1"));
    if (!pdo)
        return false;
    e.PDOMapping = qint8(*pdo);
    e.Denotation = m_ini.readString(section, kDenotation);
    e.Hidden = m_ini.readBool(section, kHidden, false);
    return true;
}

bool DataSheetReader::read(TDictionary& d)
{
    for (const HeaderKey& h : headerKeys()) {
        const QString key = h.key;
        // A data sheet without a node name is named after its product.
        const QString def = h.field == &TDictionary::NodeName ? d.ProductName : QString();
        d.*h.field = m_ini.readString(h.section, key, def);
    }

    const auto lines = count(kComments, NodeFile::CommentLines);
    if (!lines)
        return false;
    for (qint32 i = 1; i <= *lines; ++i)
        d.Comments << m_ini.readString(kComments, NodeFile::CommentLine(i));

    qint32 total = 0;
    for (int list = 0; list < kObjectLists; ++list) {
        const QString& listSection = objectListSection(list);
        const auto m = count(listSection, kSupportedObjects);
        if (!m)
            return false;
        if (*m > 0 && (total += *m) > kMaxCount) {
            fail(listSection, kSupportedObjects,
                 QStringLiteral("объектов больше допустимого (%1)").arg(kMaxCount));
            return false;
        }
        for (qint32 i = 1; i <= *m; ++i) {
            const auto index = integer(listSection, QString::number(i), QStringLiteral("0"));
            if (!index)
                return false;
            TIndex* o = d.AddIndex(quint16(*index), quint8(list));
            const QString section = sectionOf(o->Index);
            if (!readEntry(*o, section, true))
                return false;
            o->ClearSubs();
            o->Loaded = true;

            if (o->DataType == TElement::DataTypeArgTable) {
                d.ArgTable->ObjectIndex = o->Index;
                if (!m_ini.readString(section, kHighLimit).isEmpty()) {
                    const auto size = integer(section, kHighLimit, QString());
                    if (!size)
                        return false;
                    d.ArgTable->SetSize(quint16(*size));
                }
                d.ArgTable->Reset();
            } else if (o->DataType == TElement::DataTypeFormula) {
                d.HasFormulas = true;
            }

            // Sub-entries are looked for by sub-index; gaps are skipped, and those beyond the
            // SubNumber-th one present are not read.
            const qint32 c = m_ini.readInteger(section, kSubNumber, 0);
            int found = 0;
            for (uint j = 0; found < c && j <= 255; ++j) {
                const QString subSection = subSectionOf(section, j);
                if (!m_ini.sectionExists(subSection))
                    continue;
                ++found;
                TSub* s = o->AddSub(quint8(j));
                if (!readEntry(*s, subSection, false))
                    return false;
                s->Loaded = true;
            }
        }
    }
    return true;
}

} // namespace

TDictionary::TDictionary() : ArgTable(std::make_unique<TArgTable>()) {}

TDictionary::~TDictionary() = default;

void TDictionary::Clear()
{
    m_objects.clear();
}

TIndex* TDictionary::AddIndex(quint16 index, quint8 objectList)
{
    m_objects.push_back(std::make_unique<TIndex>(index, objectList));
    return m_objects.back().get();
}

TIndex* TDictionary::GetIndex(int position) const
{
    if (position < 0 || position >= int(m_objects.size()))
        return nullptr;
    return m_objects[size_t(position)].get();
}

int TDictionary::CountInList(quint8 objectList) const
{
    int n = 0;
    for (const auto& o : m_objects)
        if (o->ObjectList == objectList)
            ++n;
    return n;
}

TIndex* TDictionary::FindIndex(quint16 index) const
{
    for (const auto& o : m_objects)
        if (o->Index == index)
            return o.get();
    return nullptr;
}

void TDictionary::takeOver(TDictionary& other)
{
    HasFormulas = other.HasFormulas;
    *ArgTable = *other.ArgTable;
    Comments.swap(other.Comments);
    for (const HeaderKey& h : headerKeys())
        (this->*h.field).swap(other.*h.field);
    m_objects.swap(other.m_objects);
}

bool TDictionary::LoadFromFile(const QString& fileName, QString* error, QString* loadedFrom)
{
    const QString path = Paths::findAsGivenOrInProgramFolder(fileName);
    if (path.isEmpty()) {
        setError(error, QStringLiteral("Файл \"%1\" не найден").arg(fileName));
        return false;
    }
    IniFile ini;
    QString readError;
    if (!ini.load(path, &readError)) {
        setError(error, readError);
        return false;
    }
    if (!holdsDataSheetSection(ini)) {
        setError(error, QStringLiteral("Файл \"%1\" не является файлом параметров узла: в нём нет "
                                       "ни одного раздела такого файла")
                            .arg(QFileInfo(path).absoluteFilePath()));
        return false;
    }
    // Parsed into a data sheet of its own, so that a file that fails half-way changes nothing;
    // that one starts with a new argument table, as every load does.
    TDictionary fresh;
    DataSheetReader reader(ini, path);
    if (!reader.read(fresh)) {
        setError(error, reader.error());
        return false;
    }
    takeOver(fresh);
    if (loadedFrom)
        *loadedFrom = path;
    return true;
}

namespace {

// A text as one line of the file. A line break inside a text (a string read from a device may
// hold one) would otherwise start a new line, which the next load reads as a key or a section
// of its own; it is written as a blank.
QString oneLine(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

void writeNotEmpty(IniFile& ini, const QString& section, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        ini.writeString(section, key, oneLine(value));
}

// A text written so that the next load gives it back. An empty text is written as an empty key
// only where leaving the key out would load as something else: over a key the file already
// holds (an emptied name or a device's empty string would otherwise keep the old value), or
// where the reader puts a non-empty fallback in place of a missing key. A missing key and an
// empty one load alike otherwise, and a file written from scratch gets no empty keys.
void writeText(IniFile& ini, const QString& section, const QString& key, const QString& value,
               const QString& fallback = QString())
{
    if (!value.isEmpty() || !fallback.isEmpty() || ini.valueExists(section, key))
        ini.writeString(section, key, oneLine(value));
}

void writeEntry(IniFile& ini, const TElement& e, const QString& section, const TIndex* object)
{
    writeText(ini, section, kParameterName, e.ParameterName);
    if (object)
        writeText(ini, section, kUserText, e.UserText);
    ini.writeString(section, kObjectType,
                    QLatin1String("0x") + QString::number(e.ObjectType, 16).toUpper());
    if (e.DataType != 0)
        ini.writeString(section, kDataType, QLatin1String("0x") + NumberText::toHex(e.DataType, 4));
    writeNotEmpty(ini, section, kAccessType, TElement::AccessText(e.AccessType));
    writeText(ini, section, kDefaultValue, e.DefaultValue);
    if (e.PDOMapping != -1)
        ini.writeString(section, kPDOMapping, QString::number(e.PDOMapping));
    writeText(ini, section, kLowLimit, e.LowLimit);
    writeText(ini, section, kHighLimit, e.HighLimit);
    // A missing value loads as the default.
    writeText(ini, section, kParameterValue, e.ParameterValue, e.DefaultValue);
    writeText(ini, section, kDenotation, e.Denotation);
    if (e.Hidden)
        ini.writeString(section, kHidden, QStringLiteral("1"));
    if (object && object->SubCount() > 0)
        ini.writeString(section, kSubNumber, QString::number(object->SubCount()));
}

// The declaration of the system's own data types.
void writeTypeDefinitions(IniFile& ini)
{
    ini.writeString(kTypeDefinitions, kSupportedObjects, QStringLiteral("2"));
    ini.writeString(kTypeDefinitions, QStringLiteral("1"),
                    NodeFile::ListedObject(TElement::DataTypeArgTable));
    ini.writeString(kTypeDefinitions, QStringLiteral("2"),
                    NodeFile::ListedObject(TElement::DataTypeFormula));
    const struct
    {
        quint8 type;
        const char* name;
        const char* dataType;
    } types[] = {{TElement::DataTypeArgTable, "ARGSTABLE", "0x000F"},
                 {TElement::DataTypeFormula, "FORMULA", "0x0009"}};
    for (const auto& t : types) {
        const QString s = NodeFile::ObjectSection(t.type);
        ini.writeString(s, kParameterName, QLatin1String(t.name));
        ini.writeString(s, kObjectType, QStringLiteral("0x5"));
        ini.writeString(s, kDataType, QLatin1String(t.dataType));
        ini.writeString(s, kAccessType, QStringLiteral("ro"));
        ini.writeString(s, kDefaultValue, QStringLiteral("0"));
        ini.writeString(s, kPDOMapping, QStringLiteral("0"));
    }
}

} // namespace

bool TDictionary::SaveToFile(const QString& fileName, QString* error, int* replaced,
                             FileStamp* written) const
{
    if (replaced)
        *replaced = 0;
    // One clock reading for both, so the date and the time belong together across midnight.
    const QDateTime now = Clock::instance().now();

    // The name may be in the stored Windows form ("tmpprjct\x\node.ini"), as the load accepts
    // it: saving under the raw text would write a stray file and leave the node file stale.
    const QString path = Paths::toNative(fileName);

    // An existing file is updated in place; one that cannot be read is not overwritten, since
    // what it holds beyond this data sheet would be lost.
    IniFile ini;
    QString ioError;
    if (!ini.load(path, &ioError)) {
        setError(error, ioError);
        return false;
    }

    for (const HeaderKey& h : headerKeys()) {
        const QString key = h.key;
        if (h.field == &TDictionary::ModificationTime)
            ini.writeString(h.section, key, timeText(now.time()));
        else if (h.field == &TDictionary::ModificationDate)
            ini.writeString(h.section, key, dateText(now.date()));
        else if (h.field == &TDictionary::FileName)
            ini.writeString(h.section, key, QFileInfo(path).fileName());
        else if (h.field == &TDictionary::NodeName)
            // A missing node name loads as the product's name.
            writeText(ini, h.section, key, NodeName, ProductName);
        else
            writeText(ini, h.section, key, this->*h.field);
    }

    ini.writeString(kComments, NodeFile::CommentLines, QString::number(Comments.size()));
    for (int i = 0; i < Comments.size(); ++i)
        ini.writeString(kComments, NodeFile::CommentLine(i + 1), oneLine(Comments[i]));

    if (HasFormulas)
        writeTypeDefinitions(ini);

    for (int list = 0; list < kObjectLists; ++list)
        ini.writeString(objectListSection(list), kSupportedObjects,
                        QString::number(CountInList(quint8(list))));

    int listed[kObjectLists] = {0, 0, 0};
    for (const auto& o : m_objects) {
        const QString section = sectionOf(o->Index);
        if (o->ObjectList < kObjectLists)
            ini.writeString(objectListSection(o->ObjectList),
                            QString::number(++listed[o->ObjectList]),
                            NodeFile::ListedObject(o->Index));
        writeEntry(ini, *o, section, o.get());
        for (int j = 0; j < o->SubCount(); ++j) {
            const TSub* s = o->GetSub(j);
            writeEntry(ini, *s, subSectionOf(section, s->SubIndex), nullptr);
        }
    }

    if (!ini.updateFile(&ioError)) {
        setError(error, ioError);
        return false;
    }
    if (replaced)
        *replaced = ini.lastReplaced();
    if (written)
        *written = FileStamp::ofBytes(ini.toBytes());
    return true;
}

void TDictionary::Assign(const TDictionary& source)
{
    if (&source == this)
        return;
    ArgTable->Assign(*source.ArgTable);
    HasFormulas = source.HasFormulas;
    for (const HeaderKey& h : headerKeys())
        this->*h.field = source.*h.field;
    Comments = source.Comments;
    Clear();
    for (const auto& so : source.m_objects) {
        TIndex* o = AddIndex(so->Index, so->ObjectList);
        o->Assign(*so);
        for (int j = 0; j < so->SubCount(); ++j) {
            const TSub* ss = so->GetSub(j);
            o->AddSub(ss->SubIndex)->Assign(*ss);
        }
    }
}
