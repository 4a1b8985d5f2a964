/*
 * Reads the icons of 16-bit NE and of PE executables, and writes NE resource-only libraries.
 * readIcons checks the MZ header and hands over to readPe or readNe. These collect the raw
 * group-icon and icon resources into a Resources value, and assembleIco then joins each group with
 * its images into a standalone ".ico". Every read of file data goes through Reader, whose reads
 * give none instead of going past the end. writeNeLibrary goes the other way: it splits each
 * ".ico" into icon resources numbered from 1, builds the DOS header, NE header and tables, picks
 * an alignment shift that fits 16-bit fields, and appends the padded resource data.
 */
#include "IconLibrary.h"

#include <QFile>
#include <QHash>
#include <QObject>

#include <optional>

namespace {

// These are the standard Windows resource type numbers for a single icon image and for an icon
// group.
constexpr quint16 kRtIcon = 3;
constexpr quint16 kRtGroupIcon = 14;
// The header is three 16-bit fields: reserved, type (1 for icons) and image count. It is the same
// in a group resource and in an ".ico" file.
constexpr int kGroupHeader = 6;
// A group entry is the 12-byte image description followed by a 16-bit icon resource id. An ".ico"
// entry has the same 12 bytes followed by a 32-bit file offset, so each conversion swaps only the
// tail.
constexpr int kGroupEntry = 14; // entry of a group-icon resource
constexpr int kIcoEntry = 16;   // entry of an ".ico" file's directory

// Bounds-checked little-endian reads: a read that does not fit gives none.
class Reader
{
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    qint64 size() const { return m_data.size(); }
    bool fits(qint64 offset, qint64 length) const
    {
        // The test is written as length <= size - offset so that offset + length cannot overflow.
        // With size 10, fits(10, 0) is true and fits(9, 2) is false.
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
    std::optional<quint8> u8(qint64 offset) const
    {
        if (!fits(offset, 1))
            return std::nullopt;
        return quint8(m_data[offset]);
    }
    std::optional<quint16> u16(qint64 offset) const
    {
        if (!fits(offset, 2))
            return std::nullopt;
        return quint16(quint8(m_data[offset]) | quint8(m_data[offset + 1]) << 8);
    }
    std::optional<quint32> u32(qint64 offset) const
    {
        if (!fits(offset, 4))
            return std::nullopt;
        quint32 v = 0;
        // The bytes are folded from the highest down, so 01 02 03 04 reads as 0x04030201.
        for (int i = 3; i >= 0; --i)
            v = v << 8 | quint8(m_data[offset + i]);
        return v;
    }
    QByteArray mid(qint64 offset, qint64 length) const { return m_data.mid(offset, length); }

private:
    // Only a reference is held, so the array must outlive the Reader. Here every Reader is a local
    // or a temporary over an array that stays alive.
    const QByteArray& m_data;
};

struct Resources
{
    QList<QByteArray> groups;         // group-icon resources in table order
    QHash<quint16, QByteArray> icons; // icon resources by their numeric id
};

// These two overwrite bytes already in the array, so the caller must have sized it. The append
// helpers grow it instead.
void put16(QByteArray& b, qint64 at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray& b, qint64 at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void append16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
void append32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

QString damaged(const QString& what)
{
    return QStringLiteral("Библиотека значков повреждена: %1").arg(what);
}

// The NE resource table starts with the alignment shift. After it come type blocks of 8 bytes
// (type id, count, 4 reserved), each followed by count entries of 12 bytes (offset and length in
// units, flags, id, 4 reserved). A type id of 0 ends the table. The table and resident-name
// offsets are relative to the NE header.
bool readNe(const Reader& r, qint64 ne, Resources* res, QString* error)
{
    const auto tableRel = r.u16(ne + 0x24);
    const auto residentRel = r.u16(ne + 0x26);
    if (!tableRel || !residentRel) {
        *error = damaged(QObject::tr("the NE header is cut short"));
        return false;
    }
    // The resident-name table follows the resource table, so equal offsets mean the resource table
    // has zero length.
    if (*tableRel == *residentRel)
        return true; // no resource table: a library without icons
    const qint64 table = ne + *tableRel;
    const auto shift = r.u16(table);
    // Capping the shift at 16 keeps a 16-bit value shifted left within 32 bits.
    if (!shift || *shift > 16) {
        *error = damaged(QObject::tr("the resource table lies outside the file or is invalid"));
        return false;
    }
    qint64 pos = table + 2;
    for (;;) {
        const auto typeId = r.u16(pos);
        if (!typeId) {
            *error = damaged(QObject::tr("the resource table runs past the end of the file"));
            return false;
        }
        if (*typeId == 0)
            return true;
        const auto count = r.u16(pos + 2);
        // The whole block of entries is checked once here. That is why the reads inside the loop
        // below may dereference without testing.
        if (!count || !r.fits(pos + 8, qint64(*count) * 12)) {
            *error = damaged(QObject::tr("the resource table runs past the end of the file"));
            return false;
        }
        pos += 8;
        // Integer type ids carry the top bit, so 0x8003 is an icon and 0x800E is an icon group.
        const bool isIcon = *typeId == (0x8000 | kRtIcon);
        const bool isGroup = *typeId == (0x8000 | kRtGroupIcon);
        for (int i = 0; i < *count; ++i, pos += 12) {
            // Entries of other types are skipped, but pos still advances 12 bytes through the
            // loop's step.
            if (!isIcon && !isGroup)
                continue;
            // Offsets and lengths are stored in alignment units. With shift 4, a stored offset of
            // 0x20 means byte 0x200.
            const qint64 offset = qint64(*r.u16(pos)) << *shift;
            const qint64 length = qint64(*r.u16(pos + 2)) << *shift;
            const quint16 id = *r.u16(pos + 6);
            // Only the start is required to lie inside the file; a length running past the end is
            // clipped below.
            if (!r.fits(offset, 0) || length == 0) {
                *error = damaged(QObject::tr("resource %1 lies outside the file").arg(id & 0x7FFF));
                return false;
            }
            // The length counts whole alignment units; the last resource may end before the
            // last unit does.
            const QByteArray data = r.mid(offset, std::min(length, r.size() - offset));
            // Groups are kept whatever their id, since only their order matters. Icons need a
            // numeric id (top bit set), and they are keyed without that bit so that the keys match
            // the ids inside group entries.
            if (isGroup)
                res->groups.append(data);
            else if (id & 0x8000)
                res->icons.insert(id & 0x7FFF, data);
        }
    }
}

// A PE file's image address turned into a file offset through its section table.
class PeSections
{
public:
    // count is the number of 40-byte section headers starting at table.
    PeSections(const Reader& r, qint64 table, int count) : m_r(r), m_table(table), m_count(count) {}
    std::optional<qint64> offsetOf(quint32 rva, quint32 length) const
    {
        for (int i = 0; i < m_count; ++i) {
            // In each section header, VirtualSize is at 8, VirtualAddress at 12, SizeOfRawData at
            // 16 and PointerToRawData at 20.
            const qint64 s = m_table + qint64(i) * 40;
            const auto vsize = m_r.u32(s + 8), va = m_r.u32(s + 12), raw = m_r.u32(s + 16),
                       ptr = m_r.u32(s + 20);
            if (!vsize || !va || !raw || !ptr)
                return std::nullopt;
            // The larger of the virtual and raw sizes bounds the section, and the first section
            // that contains the address wins.
            const quint64 extent = std::max(*vsize, *raw);
            if (rva < *va || quint64(rva) - *va >= extent)
                continue;
            // For example, a section at va 0x3000 stored at file offset 0x1000 maps address 0x3010
            // to offset 0x1010. The whole length must then fit in the file.
            const qint64 offset = qint64(*ptr) + (qint64(rva) - *va);
            if (!m_r.fits(offset, length))
                return std::nullopt;
            return offset;
        }
        return std::nullopt;
    }

private:
    const Reader& m_r;
    qint64 m_table;
    int m_count;
};

struct DirEntry
{
    quint32 id = 0;
    bool named = false;
    bool isDir = false;
    quint32 target = 0;
};

// Reads one PE resource directory at base + rel. Its 16-byte header holds the named-entry count at
// 12 and the id-entry count at 14, and 8-byte entries follow it. A set top bit marks a string name
// in the first word and a subdirectory in the second. Targets are offsets from the start of the
// resource section.
std::optional<QList<DirEntry>> peDirectory(const Reader& r, qint64 base, quint32 rel)
{
    const qint64 dir = base + rel;
    const auto named = r.u16(dir + 12), ids = r.u16(dir + 14);
    if (!named || !ids)
        return std::nullopt;
    const int count = *named + *ids;
    // All entries are checked in one go, so the per-entry reads below dereference without testing.
    if (!r.fits(dir + 16, qint64(count) * 8))
        return std::nullopt;
    QList<DirEntry> entries;
    for (int i = 0; i < count; ++i) {
        const quint32 name = *r.u32(dir + 16 + qint64(i) * 8);
        const quint32 target = *r.u32(dir + 20 + qint64(i) * 8);
        entries.append({name & 0x7FFFFFFF, bool(name & 0x80000000), bool(target & 0x80000000),
                        target & 0x7FFFFFFF});
    }
    return entries;
}

bool readPe(const Reader& r, qint64 pe, Resources* res, QString* error)
{
    // The section count is at 6 and the optional-header size at 20 from the "PE\0\0" signature.
    // The optional header starts after the 4-byte signature and the 20-byte file header.
    const auto sectionCount = r.u16(pe + 6), optSize = r.u16(pe + 20);
    const qint64 opt = pe + 24;
    const auto magic = r.u16(opt);
    if (!sectionCount || !optSize || !magic) {
        *error = damaged(QObject::tr("the PE header is cut short"));
        return false;
    }
    qint64 dirs = 0, rvaCountAt = 0;
    // 0x10B is PE32 and 0x20B is PE32+. The two differ in where the data-directory count and the
    // directories lie.
    if (*magic == 0x10B) {
        rvaCountAt = opt + 92;
        dirs = opt + 96;
    } else if (*magic == 0x20B) {
        rvaCountAt = opt + 108;
        dirs = opt + 112;
    } else {
        *error = damaged(QObject::tr("the PE optional header is of an unknown kind"));
        return false;
    }
    const auto rvaCount = r.u32(rvaCountAt);
    if (!rvaCount) {
        *error = damaged(QObject::tr("the PE header is cut short"));
        return false;
    }
    // The resource directory is data directory 2, whose 8 bytes end at dirs + 24. It is absent
    // when there are too few directories or the optional header ends before it.
    if (*rvaCount <= 2 || dirs + 24 > opt + *optSize)
        return true; // no resource directory
    const auto rsrcRva = r.u32(dirs + 16), rsrcSize = r.u32(dirs + 20);
    if (!rsrcRva || !rsrcSize) {
        *error = damaged(QObject::tr("the PE header is cut short"));
        return false;
    }
    if (*rsrcRva == 0)
        return true;
    const qint64 sectionTable = opt + *optSize;
    if (!r.fits(sectionTable, qint64(*sectionCount) * 40)) {
        *error = damaged(QObject::tr("the section table runs past the end of the file"));
        return false;
    }
    const PeSections sections(r, sectionTable, *sectionCount);
    // base is the file offset of the root resource directory. Requiring 16 bytes there covers its
    // header.
    const auto base = sections.offsetOf(*rsrcRva, 16);
    const auto types = base ? peDirectory(r, *base, 0) : std::nullopt;
    if (!types) {
        *error = damaged(QObject::tr("the resource directory lies outside the file"));
        return false;
    }
    // Groups first or icons first does not matter: groups keep their own order.
    for (const DirEntry& type : *types) {
        // Only integer type ids 3 and 14 that lead to a subdirectory are followed at the top
        // level.
        if (type.named || !type.isDir || (type.id != kRtIcon && type.id != kRtGroupIcon))
            continue;
        const auto names = peDirectory(r, *base, type.target);
        if (!names) {
            *error = damaged(QObject::tr("a resource directory lies outside the file"));
            return false;
        }
        for (const DirEntry& name : *names) {
            std::optional<qint64> dataEntry;
            // The tree has three levels: type, then name or id, then language. The first language
            // leaf is taken, and a leaf found directly at name level is taken as it is.
            if (name.isDir) {
                const auto langs = peDirectory(r, *base, name.target);
                if (!langs) {
                    *error = damaged(QObject::tr("a resource directory lies outside the file"));
                    return false;
                }
                for (const DirEntry& lang : *langs)
                    if (!lang.isDir) {
                        dataEntry = *base + lang.target;
                        break;
                    }
            } else {
                dataEntry = *base + name.target;
            }
            if (!dataEntry)
                continue;
            // A data entry starts with the data's RVA and size. Both are mapped through the
            // sections, and the whole size must lie in the file.
            const auto dataRva = r.u32(*dataEntry), dataSize = r.u32(*dataEntry + 4);
            const auto offset =
                dataRva && dataSize ? sections.offsetOf(*dataRva, *dataSize) : std::nullopt;
            if (!offset) {
                *error = damaged(QObject::tr("resource %1 lies outside the file").arg(name.id));
                return false;
            }
            const QByteArray data = r.mid(*offset, *dataSize);
            if (type.id == kRtGroupIcon)
                res->groups.append(data);
            else if (!name.named && name.id <= 0xFFFF)
                res->icons.insert(quint16(name.id), data);
        }
    }
    return true;
}

// The ".ico" image of one group: its directory with file offsets in place of the icon ids,
// followed by the icon images. Entries whose image is missing are left out.
QByteArray assembleIco(const QByteArray& group, const QHash<quint16, QByteArray>& icons, int index,
                       QString* error)
{
    const Reader r(group);
    const auto type = r.u16(2), count = r.u16(4);
    // Type 1 marks icons. The check also makes sure every group entry lies inside the group
    // resource before the loop reads it.
    if (!type || !count || *type != 1 || !r.fits(kGroupHeader, qint64(*count) * kGroupEntry)) {
        *error = damaged(QObject::tr("the directory of icon %1 is invalid").arg(index));
        return {};
    }
    QByteArray entries, images;
    int kept = 0;
    for (int i = 0; i < *count; ++i) {
        const qint64 e = kGroupHeader + qint64(i) * kGroupEntry;
        // The icon resource id sits at the last 2 bytes of the 14-byte entry.
        const auto it = icons.constFind(*r.u16(e + 12));
        if (it == icons.constEnd() || it->isEmpty())
            continue;
        // The declared byte count trims the resource, and 0 means take all of it. For example,
        // declared 1000 of a 1024-byte resource gives 1000 bytes.
        const quint32 declared = *r.u32(e + 8);
        const QByteArray image =
            it->left(declared ? std::min<qint64>(declared, it->size()) : it->size());
        // The first 8 bytes (dimensions, colours, planes, bit count) are copied. The size is
        // replaced with the length actually taken, so the directory matches the images.
        entries.append(group.mid(e, 8));
        append32(entries, quint32(image.size()));
        append32(entries, 0); // offset, filled below
        images.append(image);
        ++kept;
    }
    QByteArray ico;
    append16(ico, 0);
    append16(ico, 1);
    append16(ico, quint16(kept));
    // The images follow the header and kept directory entries. With 2 kept, the first image is at
    // 6 + 2 * 16 = 38 and the second at 38 plus the first image's size.
    const qint64 dataStart = kGroupHeader + qint64(kept) * kIcoEntry;
    qint64 offset = dataStart;
    for (int i = 0; i < kept; ++i) {
        const qint64 e = qint64(i) * kIcoEntry;
        put32(entries, e + 12, quint32(offset));
        // Each offset advances by the size written into the same entry above.
        offset += *Reader(entries).u32(e + 8);
    }
    ico.append(entries);
    ico.append(images);
    // A group whose images are all missing still gives a 6-byte ".ico" with no entries. Only an
    // invalid directory returns empty.
    return ico;
}

} // namespace

namespace IconLibrary {

bool readIcons(const QByteArray& file, QList<QByteArray>* icoImages, QString* error)
{
    QString localError;
    // err lets the code below assign the error without testing for a null pointer each time.
    QString& err = error ? *error : localError;
    icoImages->clear();
    const Reader r(file);
    const auto lfanew = r.u32(0x3C);
    // An executable starts with "MZ", and the offset of the newer header is at 0x3C.
    if (!file.startsWith("MZ") || !lfanew) {
        err = QStringLiteral(
            "Файл не является библиотекой значков (нет заголовка исполняемого файла)");
        return false;
    }
    Resources res;
    bool ok = false;
    if (r.fits(*lfanew, 4) && file.mid(*lfanew, 4) == QByteArray("PE\0\0", 4)) {
        ok = readPe(r, *lfanew, &res, &err);
    } else if (r.fits(*lfanew, 2) && file.mid(*lfanew, 2) == "NE") {
        ok = readNe(r, *lfanew, &res, &err);
    } else {
        err = QStringLiteral("Файл не является библиотекой значков (ни NE, ни PE)");
        return false;
    }
    if (!ok)
        return false;
    QList<QByteArray> out;
    // Each group becomes one ".ico", and its index goes into the error text. The first failure
    // stops the read.
    for (int i = 0; i < res.groups.size(); ++i) {
        QByteArray ico = assembleIco(res.groups[i], res.icons, i, &err);
        if (ico.isEmpty())
            return false;
        out.append(ico);
    }
    *icoImages = out;
    return true;
}

bool readIconFile(const QString& path, QList<QByteArray>* icoImages, QString* error)
{
    icoImages->clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось прочитать библиотеку значков %1: %2")
                         .arg(path, f.errorString());
        return false;
    }
    QString e;
    // The library's own error text is kept and prefixed with the path.
    if (!readIcons(f.readAll(), icoImages, &e)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, e);
        return false;
    }
    return true;
}

bool writeNeLibrary(const QList<QByteArray>& icoImages, QByteArray* file, QString* error,
                    const QByteArray& moduleName)
{
    QString localError;
    QString& err = error ? *error : localError;
    // Split every ".ico" into its images; each image becomes one icon resource.
    QList<QByteArray> groups, images;
    for (int i = 0; i < icoImages.size(); ++i) {
        const Reader r(icoImages[i]);
        const auto type = r.u16(2), count = r.u16(4);
        // Type 1 marks icons. The check also needs at least one image and a directory inside the
        // data, so the reads in the inner loop are in range.
        if (!type || !count || *type != 1 || *count == 0 ||
            !r.fits(kGroupHeader, qint64(*count) * kIcoEntry)) {
            err = QObject::tr("Icon %1 is no valid icon image.").arg(i);
            return false;
        }
        QByteArray group;
        append16(group, 0);
        append16(group, 1);
        append16(group, *count);
        // Each image gets an id equal to its 1-based position among all images of all icons. For
        // example, a first ".ico" with 2 images gives ids 1 and 2, and the next ".ico" starts at
        // 3. The group entry is the 12-byte ".ico" entry plus that 16-bit id.
        for (int k = 0; k < *count; ++k) {
            const qint64 e = kGroupHeader + qint64(k) * kIcoEntry;
            const quint32 size = *r.u32(e + 8), offset = *r.u32(e + 12);
            if (!r.fits(offset, size) || size == 0) {
                err = QObject::tr("Icon %1 is no valid icon image.").arg(i);
                return false;
            }
            images.append(r.mid(offset, size));
            // Resource ids are written as 0x8000 | id, so both images and groups are limited to
            // 0x7FFF.
            if (images.size() > 0x7FFF) {
                err = QObject::tr("Too many icon images for one library.");
                return false;
            }
            group.append(icoImages[i].mid(e, 12));
            append16(group, quint16(images.size()));
        }
        groups.append(group);
    }
    if (groups.size() > 0x7FFF) {
        err = QObject::tr("Too many icons for one library.");
        return false;
    }

    const qint64 ne = 0x80;
    QByteArray head(ne, '\0');
    // DOS header and a stub that says what the file is when run under DOS.
    head[0] = 'M';
    head[1] = 'Z';
    put16(head, 0x08, 4);      // header paragraphs
    put16(head, 0x0C, 0xFFFF); // max alloc
    put16(head, 0x10, 0xB8);   // sp
    put16(head, 0x18, 0x40);   // relocation table offset: marks a new executable
    put32(head, 0x3C, quint32(ne));
    const QByteArray stub = QByteArray::fromHex("0e1fba0e00b409cd21b8014ccd21") +
                            QByteArray("This is an icon library.\r\n$");
    // The stub and its message are written from 0x40 on and end before the NE header at 0x80.
    head.replace(0x40, stub.size(), stub);

    // Tables after the NE header: resources, resident names, module references, imported
    // names, entry table, then the non-resident names.
    const qint64 neHeader = 0x40;
    const int total = images.size() + groups.size();
    const qint64 resTableRel = neHeader;
    // The table size is 2 bytes of shift, 8 bytes per non-empty type plus 12 per entry, 2 bytes of
    // terminating type and 1 empty name byte. For example, 3 images and 1 group give 2 + 8 + 36 +
    // 8 + 12 + 2 + 1 = 69.
    const qint64 resTableSize = 2 + (images.isEmpty() ? 0 : 8 + 12 * qint64(images.size())) +
                                (groups.isEmpty() ? 0 : 8 + 12 * qint64(groups.size())) + 2 + 1;
    QByteArray resident;
    const QByteArray name = moduleName.left(255);
    // The module name is cut to 255 because its length prefix is one byte. It is followed by
    // ordinal 0 and the terminating zero byte.
    resident.append(char(name.size())).append(name);
    append16(resident, 0);
    resident.append('\0');
    const qint64 residentRel = resTableRel + resTableSize;
    const qint64 modRefRel = residentRel + resident.size();
    // The module-reference table is empty, so the imported-names table starts at the same offset.
    // That table is one zero byte, and the entry table is two zero bytes.
    const qint64 importRel = modRefRel;
    const QByteArray imports(1, '\0');
    const qint64 entryRel = importRel + imports.size();
    const QByteArray entries(2, '\0');
    const qint64 nonResidentAbs = ne + entryRel + entries.size();
    QByteArray nonResident;
    const QByteArray description = "Icon library";
    nonResident.append(char(description.size())).append(description);
    append16(nonResident, 0);
    nonResident.append('\0');
    // Everything before the resource data must stay within reach of the NE header's 16-bit
    // offsets.
    if (nonResidentAbs + nonResident.size() > 0xFFFF + ne) {
        err = QObject::tr("Too many icons for one library.");
        return false;
    }

    // Resource data, each aligned to 1 << shift: the smallest shift whose offsets and lengths
    // fit 16 bits. Images are padded to whole units and their groups declare the padded size,
    // so the sizes in both tables agree.
    const qint64 dataStart = nonResidentAbs + nonResident.size();
    // Each pass lays out every resource at the current unit size. The first pass on which every
    // offset in units and every length in units fits 16 bits is kept. For example, 100000 bytes of
    // data fail at shift 0, because offsets pass 0xFFFF, and then fit at shift 1.
    int shift = 0;
    QList<qint64> offsets;
    for (;; ++shift) {
        offsets.clear();
        const qint64 unit = qint64(1) << shift;
        // The data start is rounded up to the unit. For example, 300 with a unit of 16 gives 304.
        qint64 at = (dataStart + unit - 1) / unit * unit;
        bool fits = true;
        auto place = [&](qint64 size) {
            const qint64 units = (size + unit - 1) / unit;
            if ((at >> shift) > 0xFFFF || units > 0xFFFF)
                fits = false;
            offsets.append(at);
            at += units * unit;
        };
        for (const QByteArray& b : images)
            place(b.size());
        for (const QByteArray& b : groups)
            place(b.size());
        if (fits)
            break;
        if (shift == 15) {
            err = QObject::tr("The icons are too large for one library.");
            return false;
        }
    }
    const qint64 unit = qint64(1) << shift;
    // Images are padded to whole units, so the unit count in the resource table equals the byte
    // size divided by the unit.
    for (QByteArray& b : images)
        b.append(QByteArray((unit - b.size() % unit) % unit, '\0'));
    // The group entries' size field at offset 8 is set to the padded image size. id - 1 indexes
    // images, because ids start at 1.
    for (QByteArray& g : groups) {
        const int count = *Reader(g).u16(4);
        for (int k = 0; k < count; ++k) {
            const qint64 e = kGroupHeader + qint64(k) * kGroupEntry;
            const quint16 id = *Reader(g).u16(e + 12);
            put32(g, e + 8, quint32(images[id - 1].size()));
        }
    }

    // This is the 0x40-byte NE header. It sits right after the DOS part at ne, and the resource
    // table follows it at ne + 0x40.
    QByteArray hdr(0x40, '\0');
    hdr[0] = 'N';
    hdr[1] = 'E';
    hdr[2] = 5;  // linker version
    hdr[3] = 10; // linker revision
    // The entry table's offset relative to the NE header, then its length.
    put16(hdr, 0x04, quint16(entryRel));
    put16(hdr, 0x06, quint16(entries.size()));
    put16(hdr, 0x0C, 0x8000); // library module
    put16(hdr, 0x20, quint16(nonResident.size()));
    put16(hdr, 0x22, quint16(neHeader)); // no segments
    put16(hdr, 0x24, quint16(resTableRel));
    put16(hdr, 0x26, quint16(residentRel));
    put16(hdr, 0x28, quint16(modRefRel));
    put16(hdr, 0x2A, quint16(importRel));
    // The non-resident name table is the one offset counted from the start of the file, not from
    // the NE header.
    put32(hdr, 0x2C, quint32(nonResidentAbs));
    put16(hdr, 0x32, quint16(shift));
    // The number of resources, icons and groups together.
    put16(hdr, 0x34, quint16(total));
    hdr[0x36] = 2; // Windows
    put16(hdr, 0x3E, 0x030A);

    QByteArray table;
    append16(table, quint16(shift));
    // Each type block lists its resources with ids 0x8000 | (i + 1), so the icon ids match the ids
    // put into group entries. first picks where that type's offsets start: the icons come first
    // and the groups after all images.
    auto typeInfo = [&](quint16 type, const QList<QByteArray>& list, int first) {
        if (list.isEmpty())
            return;
        append16(table, 0x8000 | type);
        append16(table, quint16(list.size()));
        append32(table, 0);
        for (int i = 0; i < list.size(); ++i) {
            // The offset is stored in units and the length in units rounded up, both already
            // checked to fit 16 bits.
            append16(table, quint16(offsets[first + i] >> shift));
            append16(table, quint16((list[i].size() + unit - 1) / unit));
            append16(table, 0x1030); // moveable, pure, discardable
            append16(table, quint16(0x8000 | (i + 1)));
            append32(table, 0);
        }
    };
    typeInfo(kRtIcon, images, 0);
    typeInfo(kRtGroupIcon, groups, int(images.size()));
    append16(table, 0);
    table.append('\0'); // no resource names

    // These parts are joined in the order the relative offsets were computed, so every table lands
    // where the header says.
    QByteArray out = head + hdr + table + resident + imports + entries + nonResident;
    const QList<QByteArray> all = images + groups;
    for (int i = 0; i < all.size(); ++i) {
        // Zero bytes fill up to each resource's aligned offset. The offsets grow from the rounded
        // data start by padded sizes, so the count is never negative.
        out.append(QByteArray(offsets[i] - out.size(), '\0'));
        out.append(all[i]);
    }
    // The file is padded to a whole unit, so the last resource's unit count stays inside it.
    out.append(QByteArray((unit - out.size() % unit) % unit, '\0'));
    *file = out;
    return true;
}

} // namespace IconLibrary
