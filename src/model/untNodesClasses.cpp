/*
 * Reads the node catalogue. For each of the four classes it walks the numbered template sections
 * "<prefix>1", "<prefix>2" and so on until the first missing number. Each section fills one
 * TNodeTypeData, and the class's own section adds its values. The three name arrays are parallel,
 * indexed by class. FindType then searches the loaded types by level, type number and address.
 */
#include "untNodesClasses.h"

#include "IniFile.h"
#include "Paths.h"
#include "untAddrNode.h"

#include <QFileInfo>

namespace nodiplan {

// Index c picks ClassNames[c], Sections[c] and Prefixes[c] together. For example, class 2 gives
// "TDetector", "Detectors" and "Detector_Template_".
const std::array<const char*, TNodesClasses::ClassCount> TNodesClasses::ClassNames = {
    "TController", "TBusUnit", "TDetector", "TIOUnit"};
const std::array<const char*, TNodesClasses::ClassCount> TNodesClasses::Sections = {
    "Controllers", "BusUnits", "Detectors", "IOUnits"};
const std::array<const char*, TNodesClasses::ClassCount> TNodesClasses::Prefixes = {
    "Controller_Template_", "BusUnit_Template_", "Detector_Template_", "IOUnit_Template_"};

TNodesClasses::TNodesClasses()
{
    // Every class list exists from construction on, so ClassTypes gives a list even before any
    // load.
    for (auto& t : m_types)
        t = std::make_unique<TNodeClassTypes>();
}

TNodesClasses::~TNodesClasses() = default;

QString TNodesClasses::TemplatesFile()
{
    return Paths::resolveNoCase(TAddrNode::TemplatesFolder(), QStringLiteral("templates.ini"));
}

bool TNodesClasses::LoadTemplates(QString* error)
{
    return LoadTemplatesFrom(TemplatesFile(), error);
}

bool TNodesClasses::LoadTemplatesFrom(const QString& file, QString* error)
{
    // A missing file returns before anything is cleared, so the catalogue keeps its last load.
    if (!QFileInfo(file).isFile()) {
        if (error)
            *error = QStringLiteral("Каталог узлов \"%1\" не найден").arg(file);
        return false;
    }
    IniFile ini;
    // A read failure also leaves the types and the problem list as they were.
    if (!ini.load(file, error))
        return false;
    m_problems.clear();
    // Numbers go into 8-bit fields by truncation, as the catalogue's readers have always
    // stored them.
    auto byte = [&](const QString& section, const char* key, int def) {
        // For example, a value of 256 is stored as 0 and 300 as 44.
        return quint8(ini.readInteger(section, QLatin1String(key), def));
    };
    for (int c = 0; c < ClassCount; ++c) {
        TNodeClassTypes* types = m_types[size_t(c)].get();
        types->Clear();
        const QString classSection = QLatin1String(Sections[size_t(c)]);
        // Numbering starts at 1 and stops at the first gap. Sections _1, _2 and _4 load only types
        // 1 and 2.
        for (int n = 1;; ++n) {
            const QString section = QLatin1String(Prefixes[size_t(c)]) + QString::number(n);
            if (!ini.sectionExists(section))
                break;
            auto t = std::make_unique<TNodeTypeData>();
            t->Section = section;
            t->NodeClass = QLatin1String(ClassNames[size_t(c)]);
            // The class limit and the level come from the class section, so every type of a class
            // shares them.
            t->ClassMaxObjects = byte(classSection, "MaxObjects", 0);
            t->Name = ini.readString(section, QStringLiteral("Name"));
            t->Description = ini.readString(section, QStringLiteral("Description"));
            t->Template = ini.readString(section, QStringLiteral("Template"));
            t->ArgsBase = ini.readString(section, QStringLiteral("ArgsBase"));
            t->MaxObjects = byte(section, "MaxObjects", 0);
            t->MaxSubs = byte(section, "MaxSubs", 0);
            t->MinAddr = byte(section, "MinAddr", 1);
            t->MaxAddr = byte(section, "MaxAddr", 255);
            t->IconIndex = ini.readInteger(section, QStringLiteral("IconIndex"), 0);
            t->AutoAddr = ini.readBool(section, QStringLiteral("AutoAddr"), false);
            t->Number = quint8(n);
            t->Level = byte(classSection, "Level", 0);
            // An empty range is noted but the type is still kept. For example, "MaxAddr" 256 is
            // stored as 0, which is below MinAddr 1. The message shows both the stored and the
            // written values.
            if (t->MinAddr > t->MaxAddr)
                m_problems.append(
                    QStringLiteral("У типа узла %1 (\"%2\") нет ни одного адреса: диапазон "
                                   "%3..%4 пуст (в каталоге \"MinAddr\" %5, \"MaxAddr\" %6)")
                        .arg(section, t->Name)
                        .arg(t->MinAddr)
                        .arg(t->MaxAddr)
                        .arg(
                            ini.readString(section, QStringLiteral("MinAddr"), QStringLiteral("1")),
                            ini.readString(section, QStringLiteral("MaxAddr"),
                                           QStringLiteral("255"))));
            types->Insert(std::move(t));
        }
    }
    return true;
}

TNodeTypeData* TNodesClasses::FindType(quint8 typeNumber, quint8 level, quint8 address) const
{
    for (const auto& types : m_types)
        for (int i = 0; i < types->Count(); ++i) {
            TNodeTypeData* t = types->Item(i);
            // Returns the first match, with classes in index order. A later type with the same
            // level, number and a covering range is never found.
            if (t->Level == level && t->Number == typeNumber && t->MinAddr <= address &&
                address <= t->MaxAddr)
                return t;
        }
    return nullptr;
}

} // namespace nodiplan
