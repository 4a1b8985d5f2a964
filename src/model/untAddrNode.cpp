/*
 * Keeps one address node's values in step with its node file, an INI file in a branch folder below
 * the program's working folder. A node is made either from a catalogue type, where createFromType
 * copies the type's template, adds the node information and writes a new time-stamped file, or
 * from a file, parsed content or values already read. Each setter checks its value and writes it
 * to the file at once, unless BeginUpdate has locked the node; EndUpdate then writes the values
 * together. The destructor first tells the siblings' node events, then removes the node's file, or
 * the whole branch folder of a parentless controller that owns it.
 */
#include "untAddrNode.h"

#include "CodePage.h"
#include "IniFile.h"
#include "NodeEvents.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "untAddrNodeContainer.h"
#include "untNodeFile.h"
#include "untWorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace nodiplan {

namespace {

// The node-file key and section names, built once as QStrings from NodeFile for the many reads and
// writes below.
const QString kManufacturerObjects = NodeFile::ManufacturerObjects;
const QString kSupportedObjects = NodeFile::SupportedObjects;
const QString kInfoSection = NodeFile::ObjectSection(NodeFile::NodeInfoObject);
const QString kNameSection = NodeFile::ObjectSection(NodeFile::NodeNameObject);
const QString kZoneSection = NodeFile::ObjectSection(NodeFile::ZoneObject);
const QString kParameterName = NodeFile::ParameterName;
const QString kObjectType = NodeFile::ObjectType;
const QString kDataType = NodeFile::DataType;
const QString kAccessType = NodeFile::AccessType;
const QString kDefaultValue = NodeFile::DefaultValue;
const QString kPDOMapping = NodeFile::PDOMapping;
const QString kHighLimit = NodeFile::HighLimit;
const QString kParameterValue = NodeFile::ParameterValue;
const QString kHidden = NodeFile::Hidden;
const QString kSubNumber = NodeFile::SubNumber;

// Sub-indexes are 8-bit: a zone object has at most the entries 1 to 255, whatever its
// "SubNumber" claims.
constexpr int kMaxZoneEntry = 255;

// The section name of one node-information sub-entry.
QString infoSub(NodeFile::NodeInfo sub)
{
    return NodeFile::NodeInfoSection(sub);
}

// The section of one zone entry under the zone object; entries run from 1 to 255.
QString zoneSub(int entry)
{
    return NodeFile::SubSection(kZoneSection, entry);
}

// The node-information sub-entries as the designer writes them: sub-index, parameter name,
// data type, access type. Sub-entry 0 holds its value in "DefaultValue", the others in
// "ParameterValue".
struct InfoRow
{
    int sub;
    const char* name;
    const char* dataType;
    const char* access;
};
// Each row's sub is the index into writeInfoInto's eleven values, so it must stay within 0 to 10
// and match the position of its value there.
const InfoRow kInfoRows[] = {
    {0x0, "NrOfObjects", "0x0005", "ro"},
    {NodeFile::InfoTypeIdentifier, "Идентификатор типа узла", "0x0009", "rw"},
    {NodeFile::InfoTypeNumber, "Номер типа узла", "0x0005", "rw"},
    {NodeFile::InfoArgsBase, "База данных аргументов", "0x0009", "rw"},
    {NodeFile::InfoNodeClass, "Класс узла", "0x0009", "rw"},
    {NodeFile::InfoIconIndex, "Индекс иконки", "0x0005", "rw"},
    {NodeFile::InfoMinAddress, "Минимальный адрес", "0x0005", "rw"},
    {NodeFile::InfoMaxAddress, "Максимальный адрес", "0x0005", "rw"},
    {NodeFile::InfoAddress, "Ziruv", "0x0005", "rw"},
    {NodeFile::InfoAutoAddress, "Автоматическая адресация", "0x0005", "rw"},
    {NodeFile::InfoMonitoring, "Мониторинг", "0x0005", "rw"},
};

// Flags are kept in the node file as "1" or "0".
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Stores the text only when the caller asked for it, and returns false so that every failing check
// ends in one return statement.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// A name goes into one line of the node file in code page 1251: a line break would split the
// file's line and a character without a code page 1251 form would come back as "?".
bool checkName(const QString& name, QString* error)
{
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        return fail(error, QStringLiteral("Имя узла не может содержать перевод строки"));
    // An empty result means every character encodes; otherwise the error names the first one that
    // doesn't.
    const QString bad = CodePage::firstUnencodableCharacter(name);
    if (!bad.isEmpty())
        return fail(error, QStringLiteral("Имя узла содержит недопустимый символ \"%1\"").arg(bad));
    return true;
}

} // namespace

// The only sections LoadFromNodeFile loads, so a file with none of them is refused as no node's
// file.
const QStringList& TAddrNode::NodeValueSections()
{
    static const QStringList prefixes = {kInfoSection, kNameSection, kZoneSection};
    return prefixes;
}

// Every branch folder and the templates folder lie below this folder, which always ends in '/'.
QString TAddrNode::WorkFolder()
{
    return Paths::programFolder() + QLatin1String(WorkFolderName) + QLatin1Char('/');
}

QString TAddrNode::TemplatesFolder()
{
    // The templates folder is found whatever the case of its name on disk.
    return Paths::resolveNoCase(WorkFolder(), QStringLiteral("Templates")) + QLatin1Char('/');
}

// Shared by both constructors. The base names are appended so InheritsFromName also matches
// "TAddrNode" and its ancestors. The level is one more than the parent's, 1 at the top, so a child
// of a top node is at level 2.
void TAddrNode::initLinks(QStringList classChain, TAddrNodeContainer* siblings, TAddrNode* parent)
{
    m_classChain = std::move(classChain);
    m_classChain << QStringLiteral("TAddrNode") << QStringLiteral("TPersistent")
                 << QStringLiteral("TObject");
    m_siblings = siblings;
    m_parent = parent;
    m_updateLock = false;
    m_level = parent ? quint8(parent->Level() + 1) : quint8(1);
}

// A failure here throws nothing: it is kept in m_createError for Constructed to report, with a
// general message when createFromType gave none.
TAddrNode::TAddrNode(QStringList classChain, const TNodeTypeArgs& args)
{
    initLinks(std::move(classChain), args.Siblings, args.Parent);
    m_address = args.Address;
    m_typeNumber = args.TypeNumber;
    QString error;
    if (!createFromType(args, &error))
        m_createError = error.isEmpty() ? QStringLiteral("Не удалось создать узел") : error;
}

// Values given win over parsed content, and the file at Path is read only when neither is given.
TAddrNode::TAddrNode(QStringList classChain, const TNodeFileArgs& args)
{
    initLinks(std::move(classChain), args.Siblings, args.Parent);
    if (!args.Path.isEmpty())
        m_path = QFileInfo(Paths::toNative(args.Path)).absoluteFilePath();
    if (args.Values)
        applyNodeValues(*args.Values);
    else if (args.Content)
        readNodeValues(*args.Content);
    else
        LoadFromNodeFile();
}

// Listeners hear first, while the node's pointer can still be compared; after that the file on
// disk is removed.
TAddrNode::~TAddrNode()
{
    if (TNodeEvents* events = m_siblings ? m_siblings->Events() : nullptr)
        emit events->NodeDestroyed(this);
    m_zones.clear();
    if (m_path.isEmpty())
        return;
    // A child's file is made writable before removal so a read-only file does not stay behind.
    if (m_parent) {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(m_path);
        return;
    }
    // Only a controller owns a branch folder, and only the one its file really lies in: any other
    // node without parent, or a controller made from a file outside the working folder's branch
    // of that name, takes nothing but its own file with it.
    if (ownsBranchFolder()) {
        // FolderName ends in a backslash, and chop(1) leaves the bare folder name.
        QString folder = FolderName();
        folder.chop(1);
        DeleteFolderTree(WorkFolder() + folder);
        return;
    }
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(m_path);
}

// True only for a parentless controller whose file lies directly in the working folder's branch of
// its folder name. For example, a controller at Work/B1/x.ini owns Work/B1, while one at
// Other/B1/x.ini owns nothing.
bool TAddrNode::ownsBranchFolder() const
{
    // Not the virtual call: the kinds are gone by now, and the class chain tells the kind.
    if (m_parent || !TAddrNode::InheritsFromName(QStringLiteral("TController")))
        return false;
    QString folder = FolderName();
    folder.chop(1);
    // A real folder name below the working folder, never the working folder itself.
    if (!Paths::isPlainName(folder))
        return false;
    // The project's own folders are never a branch, wherever a stray controller file lies.
    for (const char* reserved : {"Templates", "Plans", "Sounds"})
        if (folder.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return false;
    // Compared canonically: the folder the file is in and the working folder's branch of that
    // name must be one and the same folder.
    const QString actual = QFileInfo(QFileInfo(m_path).absolutePath()).canonicalFilePath();
    // canonicalFilePath is empty for a missing folder; the non-empty check keeps two missing
    // folders from comparing equal.
    const QString branch = QFileInfo(WorkFolder() + folder).canonicalFilePath();
    return !actual.isEmpty() && actual == branch;
}

// True when creation succeeded; otherwise error receives the message kept by the constructor.
bool TAddrNode::Constructed(QString* error) const
{
    if (m_createError.isEmpty())
        return true;
    return fail(error, m_createError);
}

// Steps run in order: folder, catalogue, name check, template, node information, file. Every
// failure after a new branch folder was made removes that folder, so a failed top-level node
// leaves nothing behind.
bool TAddrNode::createFromType(const TNodeTypeArgs& args, QString* error)
{
    // The folder: the parent's branch folder, or a new one for a node without parent.
    QString branch;
    if (m_parent) {
        branch = m_parent->FolderName();
        if (branch.isEmpty())
            return fail(error, QStringLiteral("У родительского узла нет файла узла"));
    } else {
        branch = CreateBranchFolder(error);
        if (branch.isEmpty())
            return false;
    }
    const QString folder = WorkFolder() + Paths::toNative(branch);
    // Only a folder this call created is removed; a parent's branch is never touched.
    auto dropNewBranch = [&] {
        if (!m_parent)
            DeleteFolderTree(folder);
    };

    // The type's values from the catalogue.
    IniFile ini;
    const QString catalogue =
        Paths::resolveNoCase(TemplatesFolder(), QStringLiteral("templates.ini"));
    if (!ini.load(catalogue, error)) {
        dropNewBranch();
        return false;
    }
    const QString section = args.TypeSection;
    m_typeIdentifier = ini.readString(section, QStringLiteral("Name"));
    m_iconIndex = quint8(ini.readInteger(section, QStringLiteral("IconIndex"), 0));
    m_argsBase = ini.readString(section, QStringLiteral("ArgsBase"));
    // Without a given name, the node is named after the type's identifier and its address, for
    // example "Sensor 5" for identifier Sensor and address 5.
    const QString name = args.Name.isEmpty()
                             ? m_typeIdentifier + QLatin1Char(' ') + QString::number(m_address)
                             : args.Name;
    if (!checkName(name, error)) {
        dropNewBranch();
        return false;
    }
    m_name = name;
    // When the catalogue lacks a key, the node gets addresses 1 to 255, no automatic addressing
    // and monitoring on.
    m_minAddr = quint8(ini.readInteger(section, QStringLiteral("MinAddr"), 1));
    m_maxAddr = quint8(ini.readInteger(section, QStringLiteral("MaxAddr"), 255));
    m_autoAddr = ini.readBool(section, QStringLiteral("AutoAddr"), false);
    m_monitoring = ini.readBool(section, QStringLiteral("Monitoring"), true);
    const QString templ = ini.readString(section, QStringLiteral("Template"));

    // The node file starts as a copy of the type's template (empty without one).
    const QString templPath =
        templ.isEmpty() ? QString() : Paths::resolveNoCase(TemplatesFolder(), templ);
    // A template that is named but missing falls back to empty content, as if there were no
    // template.
    if (!templPath.isEmpty() && QFileInfo(templPath).isFile()) {
        if (!ini.load(templPath, error)) {
            dropNewBranch();
            return false;
        }
    } else {
        ini.clear();
    }
    // Zones are read from the template before writeInfoInto, so the zones written back are the
    // template's own.
    readZones(ini, m_zoneLimit, m_zones);

    // The node information goes into the template's copy before its one write (the base's own
    // WriteNodeInfo: a kind's override could not be reached from here, and no kind writes other
    // node information).
    writeInfoInto(ini);
    if (!createNodeFile(folder, ini, args.Syncs, error)) {
        dropNewBranch();
        return false;
    }
    if (!m_parent && args.Syncs)
        args.Syncs->add(folder);
    return true;
}

bool TAddrNode::createNodeFile(const QString& folder, IniFile& content, PendingSyncs* syncs,
                               QString* error)
{
    // Stamps repeat (10:05:01.234 and 10:05:12.034 give the same digits): the file takes its name
    // only where there is none, so an existing node file is never overwritten; it is written
    // whole before it has its name.
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // Each attempt renames the content to a fresh stamp. A failure for any reason other than an
    // existing file ends the loop at once; only a name clash moves on to the next stamp.
    for (int attempt = 0; attempt < StampAttempts; ++attempt) {
        const QString path = dir + NewTimeStamp() + QStringLiteral(".ini");
        content.rename(path, false);
        bool existed = false;
        if (content.createFile(error, &existed, IniFile::Unencodable::Refuse, syncs)) {
            m_path = path;
            return true;
        }
        if (!existed)
            return false;
    }
    return fail(error, QStringLiteral("Не удалось создать файл узла в \"%1\": все %2 имён заняты")
                           .arg(dir)
                           .arg(StampAttempts));
}

// Loads the whole file, applies the change and writes it all back. A node without a file, or a
// failed load, leaves the file as it was.
bool TAddrNode::updateFile(const std::function<void(IniFile&)>& change, QString* error) const
{
    if (m_path.isEmpty())
        return fail(error, QStringLiteral("У узла нет файла узла"));
    IniFile ini;
    if (!ini.load(m_path, error))
        return false;
    change(ini);
    return ini.updateFile(error, IniFile::Unencodable::Refuse);
}

// The information and name objects are added to the manufacturer list only when their sections are
// missing, so repeated writes don't list them twice. For example, a template with 3 listed objects
// and neither section gets entries 4 and 5, and SupportedObjects becomes 5.
bool TAddrNode::writeInfoInto(IniFile& ini) const
{
    if (!ini.sectionExists(kManufacturerObjects))
        ini.writeInteger(kManufacturerObjects, kSupportedObjects, 0);
    int count = ini.readInteger(kManufacturerObjects, kSupportedObjects, 0);
    if (!ini.sectionExists(kInfoSection)) {
        ++count;
        ini.writeString(kManufacturerObjects, QString::number(count),
                        NodeFile::ListedObject(NodeFile::NodeInfoObject));
    }
    if (!ini.sectionExists(kNameSection)) {
        ++count;
        ini.writeString(kManufacturerObjects, QString::number(count),
                        NodeFile::ListedObject(NodeFile::NodeNameObject));
    }
    ini.writeInteger(kManufacturerObjects, kSupportedObjects, count);

    ini.writeString(kInfoSection, kParameterName, QStringLiteral("Информация об узле"));
    ini.writeString(kInfoSection, kObjectType, QStringLiteral("0x9"));
    ini.writeInteger(kInfoSection, kSubNumber, 11);
    ini.writeString(kInfoSection, kHidden, QStringLiteral("1"));

    // Indexed by sub-entry: sub-entry 0 holds "10", the number of sub-entries that follow it,
    // matching SubNumber 11 with entry 0 included.
    const QString values[] = {
        QStringLiteral("10"),
        m_typeIdentifier,
        QString::number(m_typeNumber),
        // Kept as the catalogue gives it, relative to the templates folder, so a database in a
        // subfolder is found again after every reload.
        m_argsBase,
        ClassName(),
        QString::number(m_iconIndex),
        QString::number(m_minAddr),
        QString::number(m_maxAddr),
        QString::number(m_address),
        flag(m_autoAddr),
        flag(m_monitoring),
    };
    for (const InfoRow& row : kInfoRows) {
        const QString sec = NodeFile::SubSection(kInfoSection, row.sub);
        ini.writeString(sec, kParameterName, QString::fromUtf8(row.name));
        ini.writeString(sec, kObjectType, QStringLiteral("0x7"));
        ini.writeString(sec, kDataType, QString::fromLatin1(row.dataType));
        ini.writeString(sec, kAccessType, QString::fromLatin1(row.access));
        ini.writeString(sec, row.sub == 0 ? kDefaultValue : kParameterValue, values[row.sub]);
        ini.writeString(sec, kPDOMapping, QStringLiteral("0"));
        ini.writeString(sec, kHidden, QStringLiteral("1"));
    }

    // The name object stays visible so the configurator shows and may change the name.
    ini.writeString(kNameSection, kParameterName, QStringLiteral("Идентификатор узла"));
    ini.writeString(kNameSection, kObjectType, QStringLiteral("0x7"));
    ini.writeString(kNameSection, kDataType, QStringLiteral("0x0009"));
    ini.writeString(kNameSection, kAccessType, QStringLiteral("rw"));
    ini.writeString(kNameSection, kParameterValue, m_name);
    ini.writeString(kNameSection, kPDOMapping, QStringLiteral("0"));

    writeZonesInto(ini, m_zones);
    return true;
}

// Only zone entries whose sections already exist are written, so zones never add sections, and a
// file without a zone object gets nothing.
void TAddrNode::writeZonesInto(IniFile& ini, const std::vector<TZoneEntry>& zones) const
{
    if (!ini.sectionExists(kZoneSection))
        return;
    for (const TZoneEntry& z : zones) {
        const QString sec = zoneSub(z.Entry);
        if (ini.sectionExists(sec))
            ini.writeInteger(sec, kParameterValue, z.Zone);
    }
}

// The limit comes from entry 1's HighLimit, default 1. Entries 1 to SubNumber - 1 are read, capped
// at 255, and missing sections are skipped. For example, SubNumber 5 reads entries 1 to 4, while
// SubNumber 0 or 1 reads none.
void TAddrNode::readZones(const IniFile& ini, quint8& limit, std::vector<TZoneEntry>& zones)
{
    limit = quint8(ini.readInteger(zoneSub(1), kHighLimit, 1));
    zones.clear();
    if (!ini.sectionExists(kZoneSection))
        return;
    const int subNumber = ini.readInteger(kZoneSection, kSubNumber, 0);
    const int last = std::min(subNumber - 1, kMaxZoneEntry);
    for (int entry = 1; entry <= last; ++entry) {
        const QString sec = zoneSub(entry);
        if (ini.sectionExists(sec))
            zones.push_back({entry, quint8(ini.readInteger(sec, kParameterValue, 0))});
    }
}

// Rewrites the node information into the existing file and keeps its other objects.
bool TAddrNode::WriteNodeInfo(QString* error)
{
    return updateFile([this](IniFile& ini) { writeInfoInto(ini); }, error);
}

// Writes only the values the setters change (name, type identifier and number, address, zones);
// the rest of the node information stays as the file has it.
bool TAddrNode::WriteNodeValues(QString* error)
{
    return updateFile(
        [this](IniFile& ini) {
            ini.writeString(kNameSection, kParameterValue, m_name);
            ini.writeString(infoSub(NodeFile::InfoTypeIdentifier), kParameterValue,
                            m_typeIdentifier);
            ini.writeInteger(infoSub(NodeFile::InfoTypeNumber), kParameterValue, m_typeNumber);
            ini.writeInteger(infoSub(NodeFile::InfoAddress), kParameterValue, m_address);
            writeZonesInto(ini, m_zones);
        },
        error);
}

// While locked, the setters change only memory, and EndUpdate writes the values.
void TAddrNode::BeginUpdate()
{
    m_updateLock = true;
}

// The lock is released before the write, so it is released even when the write fails.
bool TAddrNode::EndUpdate(QString* error)
{
    m_updateLock = false;
    return WriteNodeValues(error);
}

// Case-insensitive match against the whole chain; for example, "taddrnode" matches every node.
bool TAddrNode::InheritsFromName(const QString& className) const
{
    return std::any_of(m_classChain.begin(), m_classChain.end(), [&](const QString& name) {
        return name.compare(className, Qt::CaseInsensitive) == 0;
    });
}

// Fails with a message when the path is empty or no file exists there.
bool TAddrNode::LoadFromNodeFile(QString* error)
{
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile())
        return fail(error, QStringLiteral("Файл узла \"%1\" не найден").arg(m_path));
    IniFile ini;
    if (!ini.loadSections(m_path, NodeValueSections(), error))
        return false;
    // A file without any of the node's objects (emptied, or replaced by something else) is no
    // node's file: its defaults would rename and readdress the node.
    if (ini.sections().isEmpty())
        return fail(error,
                    QStringLiteral("Файл \"%1\" не является файлом узла: в нём нет объектов узла")
                        .arg(m_path));
    readNodeValues(ini);
    return true;
}

TNodeFileValues TAddrNode::ReadNodeValues(const IniFile& ini)
{
    TNodeFileValues v;
    using namespace NodeFile;
    // The name is cut to the name object's HighLimit, default 32; a negative limit gives an empty
    // name.
    const int nameLimit = ini.readInteger(kNameSection, kHighLimit, 32);
    v.Name = ini.readString(kNameSection, kParameterValue).left(std::max(0, nameLimit));
    v.TypeNumber = quint8(ini.readInteger(infoSub(InfoTypeNumber), kParameterValue, 0));
    v.TypeIdentifier = ini.readString(infoSub(InfoTypeIdentifier), kParameterValue);
    v.IconIndex = quint8(ini.readInteger(infoSub(InfoIconIndex), kParameterValue, 0));
    v.MinAddr = quint8(ini.readInteger(infoSub(InfoMinAddress), kParameterValue, 1));
    v.MaxAddr = quint8(ini.readInteger(infoSub(InfoMaxAddress), kParameterValue, 255));
    // The quint8 cast wraps values above 255, so a stored 256 becomes address 0.
    v.Address = quint8(ini.readInteger(infoSub(InfoAddress), kParameterValue, 1));
    v.AutoAddr = ini.readBool(infoSub(InfoAutoAddress), kParameterValue, false);
    v.Monitoring = ini.readBool(infoSub(InfoMonitoring), kParameterValue, true);
    v.ArgsBase = ini.readString(infoSub(InfoArgsBase), kParameterValue);
    readZones(ini, v.ZoneLimit, v.Zones);
    return v;
}

// Replaces every value field from the parsed file; nothing is written back.
void TAddrNode::readNodeValues(const IniFile& ini)
{
    applyNodeValues(ReadNodeValues(ini));
}

void TAddrNode::applyNodeValues(const TNodeFileValues& v)
{
    m_name = v.Name;
    m_typeNumber = v.TypeNumber;
    m_typeIdentifier = v.TypeIdentifier;
    m_iconIndex = v.IconIndex;
    m_minAddr = v.MinAddr;
    m_maxAddr = v.MaxAddr;
    m_address = v.Address;
    m_autoAddr = v.AutoAddr;
    m_monitoring = v.Monitoring;
    m_argsBase = v.ArgsBase;
    m_zoneLimit = v.ZoneLimit;
    m_zones = v.Zones;
}

// An unchanged name returns true without a check or a write. The name in memory changes only after
// the file write succeeds, or at once while the node is locked.
bool TAddrNode::SetName(const QString& name, QString* error)
{
    if (name == m_name)
        return true;
    if (!checkName(name, error))
        return false;
    if (!m_updateLock &&
        !updateFile([&](IniFile& ini) { ini.writeString(kNameSection, kParameterValue, name); },
                    error))
        return false;
    m_name = name;
    return true;
}

// Same pattern as SetName: memory follows only a successful write, unless the node is locked.
bool TAddrNode::SetAddress(quint8 address, QString* error)
{
    if (address == m_address)
        return true;
    if (!m_updateLock && !updateFile(
                             [&](IniFile& ini) {
                                 ini.writeInteger(infoSub(NodeFile::InfoAddress), kParameterValue,
                                                  address);
                             },
                             error))
        return false;
    m_address = address;
    return true;
}

// A node without zones succeeds with nothing to do. Every entry gets the same zone, and the
// changed copy replaces m_zones only once it has been written.
bool TAddrNode::SetZone(quint8 zone, QString* error)
{
    if (m_zones.empty())
        return true;
    std::vector<TZoneEntry> zones = m_zones;
    for (TZoneEntry& z : zones)
        z.Zone = zone;
    if (!m_updateLock && !updateFile([&](IniFile& ini) { writeZonesInto(ini, zones); }, error))
        return false;
    m_zones = std::move(zones);
    return true;
}

// Copies first and then removes the old file. If the removal fails, the copy is deleted and m_path
// stays on the old file. QFile::copy does not overwrite an existing target.
bool TAddrNode::MoveNodeFile(const QString& newPath, QString* error)
{
    const QString target = QFileInfo(Paths::toNative(newPath)).absoluteFilePath();
    if (!QFile::copy(m_path, target))
        return fail(
            error,
            QStringLiteral("Не удалось скопировать файл \"%1\" в \"%2\"").arg(m_path, target));
    if (!QFile::remove(m_path)) {
        QFile::remove(target);
        return fail(error, QStringLiteral("Не удалось удалить файл \"%1\"").arg(m_path));
    }
    m_path = target;
    return true;
}

// Points the node at the copy without touching any file. Returns the old path for the caller to
// remove, or an empty string when the path did not change.
QString TAddrNode::TakeNodeFileCopyKeepingOld(const QString& copyPath)
{
    const QString old = m_path;
    m_path = QFileInfo(Paths::toNative(copyPath)).absoluteFilePath();
    return old == m_path ? QString() : old;
}

bool TAddrNode::TakeNodeFileCopy(const QString& copyPath, QString* error)
{
    const QString old = TakeNodeFileCopyKeepingOld(copyPath);
    // Counts as success when there was nothing to remove or the old file is already gone.
    if (old.isEmpty() || QFile::remove(old) || !QFileInfo::exists(old))
        return true;
    return fail(error, QStringLiteral("Не удалось удалить файл \"%1\"").arg(old));
}

QString TAddrNode::FolderName() const
{
    if (m_path.isEmpty())
        return QString();
    return QFileInfo(m_path).absoluteDir().dirName() + QLatin1Char('\\');
}

QString TAddrNode::ZonesText() const
{
    QStringList parts;
    for (const TZoneEntry& z : m_zones)
        parts << (z.Zone == 0 ? QStringLiteral("нет") : QString::number(z.Zone));
    return parts.join(QStringLiteral(", "));
}

QString TAddrNode::AncestorPath() const
{
    QStringList names;
    // Ancestor names from the top down, without the node's own name.
    for (const TAddrNode* p = m_parent; p; p = p->m_parent)
        names.prepend(p->m_name);
    return names.join(QStringLiteral("  -  "));
}

QString TAddrNode::ArgsBasePath() const
{
    // The arguments base is stored relative to the templates folder and resolved here whatever its
    // case on disk.
    return Paths::resolveNoCase(TemplatesFolder(), m_argsBase);
}

} // namespace nodiplan
