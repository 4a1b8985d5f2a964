/*
 * Exercises reading and writing of icon libraries, from whole files down to single bytes. Helpers
 * build .ico data with Qt's ICO writer, join several images into one file, and lay out a 32-bit PE
 * image with a resource section by hand. The fixture writes three icons into an NE library with
 * IconLibrary::writeNeLibrary. The tests read it back with IconLibrary::readIcons, pick images by
 * size through IconImage::decode, compare with wrestool when it is installed, and load it into an
 * ImageList. They also spoil or cut the file to show that a damaged file yields an error rather
 * than a crash.
 */
#include "IconLibrary.h"
#include "ImageList.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>

using testsupport::TempDirTest;

namespace {

QImage solid(int size, QColor colour)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(colour);
    // A corner mark so that a decoded image shows it is not flipped or shifted.
    img.setPixelColor(0, 0, Qt::black);
    return img;
}

// One ".ico" holding the images given, the way Qt writes a single one, then joined by hand.
QByteArray icoOf(const QList<QImage>& images)
{
    QList<QByteArray> singles;
    for (const QImage& img : images) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        QImageWriter w(&b, "ico");
        EXPECT_TRUE(w.write(img)) << w.errorString().toStdString();
        singles.append(b.data());
    }
    // With one image, Qt's output already is the whole file and needs no joining.
    if (singles.size() == 1)
        return singles[0];
    QByteArray dir, data;
    const int n = int(singles.size());
    // ICO header: reserved 0, type 1 as little-endian 16 bits, then the image count as a 16-bit
    // value whose high byte is written as zero.
    dir.append(QByteArray::fromHex("00000100")).append(char(n)).append('\0');
    // Image data follows the 6-byte header and one 16-byte entry per image: for three images the
    // first starts at 6 + 48 = 54.
    qint64 offset = 6 + 16 * n;
    for (const QByteArray& s : singles) {
        // Each single-image file has its only entry at byte 6, so bytes 14..17 hold the image's
        // length and bytes 18..19 the low half of its offset, which is 6 + 16 = 22 there.
        const quint32 size =
            quint32(quint8(s[14]) | quint8(s[15]) << 8 | quint8(s[16]) << 16 | quint8(s[17]) << 24);
        const quint32 at = quint32(quint8(s[18]) | quint8(s[19]) << 8);
        // Width, height, colours, planes, bit count and length are kept; only the 4-byte offset is
        // rewritten for the joined layout.
        QByteArray entry = s.mid(6, 12);
        for (int i = 0; i < 4; ++i)
            entry.append(char((offset >> (8 * i)) & 0xFF));
        dir.append(entry);
        data.append(s.mid(at, size));
        offset += size;
    }
    return dir + data;
}

QString tool(const char* name)
{
    // Empty when the program is not found on the search path; the wrestool test then skips.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// A minimal 32-bit PE file with one ".rsrc" section holding the icons and groups given, for
// reading libraries made by other tools.
QByteArray peFile(const QList<QByteArray>& iconImages, const QList<QByteArray>& groups)
{
    auto p16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto p32 = [](QByteArray& b, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    // The section is loaded at RVA 0x1000 but stored at file offset 0x200, so each data entry's
    // RVA is 0x1000 plus its place within rs.
    const quint32 sectionRva = 0x1000, fileAlign = 0x200;
    // Resource section: root dir, two type dirs, name dirs, language dirs, data entries, data.
    QByteArray rs;
    // A 16-byte resource directory header, zero except for the count of id entries; no named
    // entries are used.
    auto dirHeader = [&](QByteArray& b, int ids) {
        p32(b, 0), p32(b, 0), p16(b, 0), p16(b, 0), p16(b, 0), p16(b, quint16(ids));
    };
    const int ni = int(iconImages.size()), ng = int(groups.size());
    // Offsets within the section, each directory being 16 bytes plus 8 per entry; with three
    // images and two groups the type directories sit at 32 and 72, the language directories at
    // 104, the data entries at 224 and the data at 304.
    const quint32 rootSize = 16 + 2 * 8;
    const quint32 iconTypeDir = rootSize, groupTypeDir = iconTypeDir + 16 + 8 * ni;
    const quint32 langDirs = groupTypeDir + 16 + 8 * ng;
    const quint32 dataEntries = langDirs + (ni + ng) * (16 + 8);
    quint32 dataAt = dataEntries + (ni + ng) * 16;
    dirHeader(rs, 2);
    // Root entries for type 3, the icon images, and type 14, the icon groups; the high bit marks
    // an offset to a subdirectory.
    p32(rs, 3), p32(rs, 0x80000000 | iconTypeDir);
    p32(rs, 14), p32(rs, 0x80000000 | groupTypeDir);
    dirHeader(rs, ni);
    // Images take ids 1..ni, the ids that group resources refer to; each points at its own 24-byte
    // language directory.
    for (int i = 0; i < ni; ++i)
        p32(rs, quint32(i + 1)), p32(rs, 0x80000000 | (langDirs + i * 24));
    dirHeader(rs, ng);
    for (int i = 0; i < ng; ++i)
        p32(rs, quint32(i + 1)), p32(rs, 0x80000000 | (langDirs + (ni + i) * 24));
    // One language directory per resource, images first and then groups, whose single entry for
    // language 0x409 points at a data entry; the high bit is clear there because that entry is a
    // leaf.
    for (int i = 0; i < ni + ng; ++i) {
        dirHeader(rs, 1);
        p32(rs, 0x409), p32(rs, dataEntries + i * 16);
    }
    const QList<QByteArray> all = iconImages + groups;
    for (const QByteArray& d : all) {
        // Data entry: RVA of the bytes, their length, code page 0 and a reserved 0, in the same
        // order as the bytes appended below.
        p32(rs, sectionRva + dataAt), p32(rs, quint32(d.size())), p32(rs, 0), p32(rs, 0);
        dataAt += quint32(d.size());
    }
    for (const QByteArray& d : all)
        rs.append(d);

    QByteArray f(0x80, '\0');
    // A DOS header of 0x80 bytes whose field at 0x3C places the PE signature right after it.
    f[0] = 'M', f[1] = 'Z', f[0x3C] = char(0x80);
    f.append("PE\0\0", 4);
    // COFF header: i386 machine, one section, no symbols, a 224-byte optional header, and flags
    // for an executable 32-bit DLL.
    p16(f, 0x14C), p16(f, 1), p32(f, 0), p32(f, 0), p32(f, 0), p16(f, 224), p16(f, 0x2102);
    QByteArray opt(224, '\0');
    // PE32 magic 0x10B.
    opt[0] = char(0x0B), opt[1] = 0x01;
    opt[92] = 16; // data directories
    // Data directories begin at 96 with 8 bytes each; the resource table is the third, at 96 + 16
    // = 112.
    const quint32 rsrcDir = 96 + 2 * 8;
    for (int i = 0; i < 4; ++i) {
        opt[rsrcDir + i] = char((sectionRva >> (8 * i)) & 0xFF);
        opt[rsrcDir + 4 + i] = char((quint32(rs.size()) >> (8 * i)) & 0xFF);
    }
    f.append(opt);
    f.append(".rsrc\0\0\0", 8);
    // Section header: virtual size, RVA, raw size and the raw data's file offset, then no
    // relocations or line numbers, and flags for readable initialized data.
    p32(f, quint32(rs.size())), p32(f, sectionRva), p32(f, quint32(rs.size())), p32(f, fileAlign);
    p32(f, 0), p32(f, 0), p16(f, 0), p16(f, 0), p32(f, 0x40000040);
    // The headers end at 0x80 + 4 + 20 + 224 + 40 = 0x1A0, so padding brings the section to its
    // stated offset of 0x200.
    f.append(QByteArray(fileAlign - f.size(), '\0'));
    f.append(rs);
    return f;
}

// The group resource of one ".ico": its directory with icon ids from firstId on.
QByteArray groupOf(const QByteArray& ico, quint16 firstId)
{
    // The image count is read from the low byte at offset 4, as icoOf writes it.
    const int n = quint8(ico[4]);
    QByteArray g = ico.left(6);
    for (int i = 0; i < n; ++i) {
        // Each group entry is the ICO entry's first 12 bytes followed by a 2-byte resource id in
        // place of the 4-byte file offset, 14 bytes in all.
        g.append(ico.mid(6 + 16 * i, 12));
        const quint16 id = firstId + i;
        g.append(char(id & 0xFF)).append(char(id >> 8));
    }
    return g;
}
QList<QByteArray> imagesOf(const QByteArray& ico)
{
    QList<QByteArray> out;
    const int n = quint8(ico[4]);
    for (int i = 0; i < n; ++i) {
        const QByteArray e = ico.mid(6 + 16 * i, 16);
        auto u32 = [&](int at) {
            return quint32(quint8(e[at]) | quint8(e[at + 1]) << 8 | quint8(e[at + 2]) << 16 |
                           quint8(e[at + 3]) << 24);
        };
        // Slices each image out of the file by the entry's offset at byte 12 and its length at
        // byte 8.
        out.append(ico.mid(u32(12), u32(8)));
    }
    return out;
}

} // namespace

class IconLibraryFiles : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Three icons holding five images: a 32x32, a 16x16, and one icon of 16, 32 and 48 pixels,
        // each image in its own colour so that a wrong pick shows.
        icons = {icoOf({solid(32, Qt::red)}), icoOf({solid(16, Qt::green)}),
                 icoOf({solid(16, Qt::blue), solid(32, Qt::yellow), solid(48, Qt::cyan)})};
        QString error;
        ASSERT_TRUE(IconLibrary::writeNeLibrary(icons, &file, &error)) << error.toStdString();
    }
    QList<QByteArray> icons;
    QByteArray file;
};

TEST_F(IconLibraryFiles, ReadsBackEveryIconInOrderAndPicksTheWantedSize)
{
    QList<QByteArray> read;
    QString error;
    ASSERT_TRUE(IconLibrary::readIcons(file, &read, &error)) << error.toStdString();
    ASSERT_EQ(read.size(), 3);
    struct Case
    {
        int index;
        QSize wanted;
        QSize got;
        QColor colour;
    } cases[] = {
        {0, {32, 32}, {32, 32}, Qt::red},  {1, {16, 16}, {16, 16}, Qt::green},
        {2, {16, 16}, {16, 16}, Qt::blue}, {2, {32, 32}, {32, 32}, Qt::yellow},
        {2, {10, 10}, {48, 48}, Qt::cyan}, // no 10x10: the largest
    };
    for (const Case& c : cases) {
        // Takes the image of the wanted size, or the largest when the icon has none, as the 10x10
        // case shows.
        const QImage img = IconImage::decode(read[c.index], c.wanted);
        ASSERT_FALSE(img.isNull()) << c.index;
        EXPECT_EQ(img.size(), c.got) << c.index;
        // Checking both corners tells a correct image from one whose rows or columns come out in
        // reverse order.
        EXPECT_EQ(img.pixelColor(img.width() - 1, img.height() - 1), c.colour) << c.index;
        EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black)) << c.index;
    }
}

TEST_F(IconLibraryFiles, WrestoolListsAndExtractsWhatWeWrote)
{
    const QString wrestool = tool("wrestool");
    if (wrestool.isEmpty())
        GTEST_SKIP() << "wrestool (icoutils) is not installed";
    // A Cyrillic file name with a space checks that the path reaches the tool intact.
    const QString icl = path(QStringLiteral("Большие иконки.icl"));
    ASSERT_TRUE(testsupport::writeFile(icl, file));

    QProcess list;
    list.start(wrestool, {QStringLiteral("-l"), icl});
    ASSERT_TRUE(list.waitForFinished(10000));
    EXPECT_EQ(list.exitCode(), 0);
    EXPECT_EQ(list.readAllStandardError(), QByteArray()); // no complaint about sizes
    const QString listing = QString::fromUtf8(list.readAllStandardOutput());
    EXPECT_EQ(listing.count(QStringLiteral("type=group_icon")), 3) << listing.toStdString();
    // One image entry per image: 1 + 1 + 3 = 5.
    EXPECT_EQ(listing.count(QStringLiteral("--type=3 ")), 5) << listing.toStdString();

    QList<QByteArray> read;
    ASSERT_TRUE(IconLibrary::readIcons(file, &read));
    for (int i = 0; i < 3; ++i) {
        QProcess x;
        // Extracts group resource i + 1 of type 14, which must be the same icon that readIcons
        // returned at index i.
        x.start(wrestool, {QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("14"),
                           QStringLiteral("-n"), QString::number(i + 1), icl});
        ASSERT_TRUE(x.waitForFinished(10000));
        const QByteArray extracted = x.readAllStandardOutput();
        ASSERT_FALSE(extracted.isEmpty()) << i;
        // Icon 0 has no 16x16 image, so both sides fall back to its 32x32 one for that size.
        for (QSize s : {QSize(16, 16), QSize(32, 32)}) {
            const QImage theirs = IconImage::decode(extracted, s);
            const QImage ours = IconImage::decode(read[i], s);
            ASSERT_FALSE(theirs.isNull()) << i;
            EXPECT_EQ(theirs.convertToFormat(QImage::Format_ARGB32),
                      ours.convertToFormat(QImage::Format_ARGB32))
                << i;
        }
    }
}

TEST_F(IconLibraryFiles, ImageListScalesKeepsPlacesAndAnswersNoneOutOfRange)
{
    const QString icl = path(QStringLiteral("SmallIcons.icl"));
    ASSERT_TRUE(testsupport::writeFile(icl, file));
    ImageList list(16, 16);
    // This image must be gone after the load, which leaves exactly the library's three icons.
    list.add(solid(8, Qt::white)); // replaced by the load
    int bad = -1;
    QString error;
    ASSERT_TRUE(list.loadIconLibrary(icl, &error, &bad)) << error.toStdString();
    EXPECT_EQ(bad, 0);
    ASSERT_EQ(list.count(), 3);
    // Each image is scaled to the list's 16x16 size.
    EXPECT_EQ(list.image(0).size(), QSize(16, 16)); // 32x32 red scaled down
    EXPECT_EQ(list.image(0).pixelColor(10, 10), QColor(Qt::red));
    // Icon 2 has a 16x16 image, so that blue one is used rather than the larger cyan image scaled
    // down.
    EXPECT_EQ(list.image(2).pixelColor(10, 10), QColor(Qt::blue)); // the 16x16 image chosen
    EXPECT_TRUE(list.image(3).isNull());
    EXPECT_TRUE(list.image(-1).isNull());

    // A damaged or missing file leaves the list as it was.
    ASSERT_TRUE(testsupport::writeFile(icl, file.left(0x90)));
    // The first 0x90 bytes end 16 bytes into the NE header at 0x80, so reading fails and the error
    // names the file.
    EXPECT_FALSE(list.loadIconLibrary(icl, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("SmallIcons.icl"))) << error.toStdString();
    EXPECT_EQ(list.count(), 3);
    EXPECT_FALSE(list.loadIconLibrary(path(QStringLiteral("none.icl")), &error));
    EXPECT_EQ(list.count(), 3);
}

TEST_F(IconLibraryFiles, UndecodableIconKeepsItsPlace)
{
    // An icon whose image bytes are garbage: the list keeps a transparent image at its index.
    QByteArray garbage = icons[0];
    // In a single-image ICO, byte 18 is the low byte of the image offset, 22, so everything from
    // the image data on is overwritten while the directory stays valid.
    const int at = quint8(garbage[18]);
    for (int i = at; i < garbage.size(); ++i)
        garbage[i] = char(0xEE);
    QByteArray lib;
    ASSERT_TRUE(IconLibrary::writeNeLibrary({garbage, icons[1]}, &lib));
    const QString icl = path(QStringLiteral("x.icl"));
    ASSERT_TRUE(testsupport::writeFile(icl, lib));
    ImageList list(16, 16);
    int bad = 0;
    ASSERT_TRUE(list.loadIconLibrary(icl, nullptr, &bad));
    // The spoilt icon is counted as undecodable, yet loading still succeeds.
    EXPECT_EQ(bad, 1);
    ASSERT_EQ(list.count(), 2);
    // Index 0 holds a fully transparent image, so index 1 still holds the second icon.
    EXPECT_EQ(list.image(0).pixelColor(5, 5).alpha(), 0);
    EXPECT_EQ(list.image(1).pixelColor(5, 5), QColor(Qt::green));
}

TEST_F(IconLibraryFiles, DamagedFilesGiveAnErrorNeverACrash)
{
    auto set16 = [](QByteArray b, int at, quint16 v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
        return b;
    };
    // The NE header sits at 0x80 in the file the writer made, and its 16-bit field at 0x24 holds
    // the resource table's offset from that header; only the field's low byte is read.
    const int ne = 0x80;
    const int table = ne + quint8(file[ne + 0x24]);
    // In the resource table, a 2-byte alignment shift is followed by 8-byte type blocks, each with
    // its resources' 12-byte entries. So table + 4 is the first type's count and table + 2 + 8 the
    // first resource's offset. Skipping five icon entries, the next type's header and two group
    // entries lands on the length of the third group.
    struct Case
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not an executable", QByteArray("hello world, this is not an icon library at all")},
        {"header offset past the end", set16(file.left(0x40), 0x3C, 0x7FFF)},
        {"NE header cut short", file.left(ne + 0x10)},
        {"resource table past the end", set16(file, ne + 0x24, 0xFFF0)},
        {"resource count too large", set16(file, table + 4, 0xFFFF)},
        {"resource offset past the end", set16(file, table + 2 + 8, 0xFFFF)},
        {"group resource of no length", set16(file, table + 2 + 8 + 5 * 12 + 8 + 12 * 2 + 2, 0)},
        {"PE without sections", QByteArray("MZ") + QByteArray(0x3A, '\0') +
                                    QByteArray::fromHex("40000000") + QByteArray("PE\0\0", 4)},
    };
    for (const Case& c : cases) {
        // A stale entry shows that a failed read empties the list instead of leaving its old
        // contents.
        QList<QByteArray> read{QByteArray("stale")};
        QString error;
        EXPECT_FALSE(IconLibrary::readIcons(c.bytes, &read, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(read.isEmpty()) << c.what;
    }

    // Every prefix of a good file, and every single byte spoilt: an answer either way, and a
    // successful read never hands out more icons than the file holds.
    for (int len = 0; len < file.size(); len += 7) {
        QList<QByteArray> read;
        QString error;
        // Every seventh prefix is tried: a failure must come with an error text.
        if (!IconLibrary::readIcons(file.left(len), &read, &error)) {
            EXPECT_FALSE(error.isEmpty()) << len;
        }
    }
    // Each of the first 0x200 bytes is inverted in turn, one at a time.
    for (int i = 0; i < 0x200 && i < file.size(); ++i) {
        QByteArray spoilt = file;
        spoilt[i] = char(~quint8(spoilt[i]));
        QList<QByteArray> read;
        if (IconLibrary::readIcons(spoilt, &read)) {
            EXPECT_LE(read.size(), 3) << i;
        }
        // Decoding whatever a spoilt read left in the list must not crash either.
        for (const QByteArray& ico : read)
            IconImage::decode(ico, QSize(16, 16));
    }
}

TEST(IconLibraryPe, ReadsGroupIconsOfA32BitFile)
{
    const QByteArray red = icoOf({solid(32, Qt::red)});
    const QByteArray two = icoOf({solid(16, Qt::green), solid(32, Qt::blue)});
    const QList<QByteArray> images = imagesOf(red) + imagesOf(two);
    // The second group starts at icon id 2 because the red icon's single image took id 1, in the
    // order the images were added.
    const QByteArray pe = peFile(images, {groupOf(red, 1), groupOf(two, 2)});
    QList<QByteArray> read;
    QString error;
    ASSERT_TRUE(IconLibrary::readIcons(pe, &read, &error)) << error.toStdString();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(IconImage::decode(read[0], QSize(32, 32)).pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(IconImage::decode(read[1], QSize(16, 16)).pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(IconImage::decode(read[1], QSize(32, 32)).pixelColor(5, 5), QColor(Qt::blue));

    // The resource section pointing past the end of the file.
    QByteArray cut = pe.left(0x200 + 40);
    // The section header still claims the whole resource section, but only its first 40 bytes
    // remain after offset 0x200.
    EXPECT_FALSE(IconLibrary::readIcons(cut, &read, &error));
    EXPECT_FALSE(error.isEmpty());

    // Headers, section table and resource directories spoilt byte by byte, and every prefix:
    // an answer either way, never more icons than the file holds.
    for (int i = 0; i < 0x200 + 0x120 && i < pe.size(); ++i) {
        // The spoilt range runs through the headers and 0x120 bytes into the resource section.
        QByteArray spoilt = pe;
        spoilt[i] = char(~quint8(spoilt[i]));
        if (IconLibrary::readIcons(spoilt, &read)) {
            EXPECT_LE(read.size(), 2) << i;
        }
    }
    for (int len = 0; len < pe.size(); len += 5) {
        if (!IconLibrary::readIcons(pe.left(len), &read, &error)) {
            EXPECT_FALSE(error.isEmpty()) << len;
        }
    }
}

TEST(IconLibraryWriter, RefusesWhatIsNoIcon)
{
    QByteArray out;
    QString error;
    // Bytes that are no ICO make the writer fail with a message.
    EXPECT_FALSE(IconLibrary::writeNeLibrary({QByteArray("not an icon")}, &out, &error));
    EXPECT_FALSE(error.isEmpty());
    // An empty library is still a valid file without icons.
    ASSERT_TRUE(IconLibrary::writeNeLibrary({}, &out, &error));
    // A successful read of a file with no icons must still clear this stale entry.
    QList<QByteArray> read{QByteArray("stale")};
    EXPECT_TRUE(IconLibrary::readIcons(out, &read));
    EXPECT_TRUE(read.isEmpty());
}
