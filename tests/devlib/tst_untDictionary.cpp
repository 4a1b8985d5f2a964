/*
 * Checks TDictionary, the data sheet that loads node parameter files into indexed objects and
 * sub-entries, saves them back, copies them with Assign and holds an argument table. Most tests
 * run in the DictionaryTest temporary folder. They write INI text with writeCp1251 or copy a
 * shared fixture, call LoadFromFile or SaveToFile, and then compare one of three things: the
 * loaded fields, the file's keys read back through IniFile, or the exact text decoded from code
 * page 1251. The helpers keysOf and expectSameEntries compare whole files and whole data sheets,
 * so a test only has to state the differences it expects. Modification stamps come from clocks
 * installed through ScopedClock, which keeps the written times and dates fixed.
 */
#include "untDictionary.h"

#include "Clock.h"
#include "CodePage.h"
#include "IniFile.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPair>
#include <functional>
#include <gtest/gtest.h>

using testsupport::dataFile;

namespace {

// Adds two helpers to the temporary-folder fixture: a writable copy of a shared fixture file, and
// a load that reports the loader's own error text when it fails.
class DictionaryTest : public testsupport::TempDirTest
{
protected:
    // A fixture copied into the temporary folder, so that it can be written.
    QString copyOf(const QString& fixture)
    {
        // The copy keeps the fixture's name inside the temporary folder. An earlier copy is
        // removed first because QFile::copy refuses to overwrite an existing file.
        const QString target = path(fixture);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(dataFile(fixture), target));
        // QFile::copy carries the source's permissions over, and a shared fixture may be
        // read-only. Owner read and write are set so that tests can save onto the copy.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    // Static, because it needs no fixture state; it takes the data sheet to fill and the file to
    // read.
    static void load(TDictionary& d, const QString& file)
    {
        // Filled by LoadFromFile on failure and printed with the assertion, so the test output
        // shows which file, section or key the loader rejected.
        QString error;
        // ASSERT_TRUE in this void helper ends only the helper on failure; the calling test goes
        // on with its next statement.
        ASSERT_TRUE(d.LoadFromFile(file, &error)) << error.toStdString();
    }
};

// Every (section, key) of a file with its value.
QMap<QPair<QString, QString>, QString> keysOf(const QString& file)
{
    // Reading through IniFile rather than comparing raw text means key order and layout do not
    // matter; two maps differ only where a value was added, removed or changed.
    IniFile ini(file);
    QMap<QPair<QString, QString>, QString> r;
    for (const QString& s : ini.sections())
        for (const QString& k : ini.sectionKeys(s))
            r.insert({s, k}, ini.readString(s, k));
    // The key is the (section, key) pair, so the same key name in two sections gives two entries.
    return r;
}

// Every object and sub-entry of the two data sheets agrees, index by index.
void expectSameEntries(const TDictionary& a, const TDictionary& b)
{
    // Count is asserted before the loop so that GetIndex is never asked for a position one of the
    // sheets lacks.
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        const TIndex* x = a.GetIndex(i);
        const TIndex* y = b.GetIndex(i);
        // Each failure inside names the object in hex without a prefix. For example, index 0x2001
        // prints as 2001, the same as its section name in the file.
        SCOPED_TRACE(QString::number(x->Index, 16).toStdString());
        EXPECT_EQ(x->Index, y->Index);
        EXPECT_EQ(x->ObjectList, y->ObjectList);
        // Index, ObjectList and the sub numbers are checked on their own so that a failure names
        // the field. SameAs covers the rest of the element, and it does not cover UserText (see
        // AssignMakesADeepCopy).
        EXPECT_TRUE(x->SameAs(*y));
        // Asserted before the inner loop for the same reason as the object count: GetSub is only
        // called for positions both objects have.
        ASSERT_EQ(x->SubCount(), y->SubCount());
        for (int j = 0; j < x->SubCount(); ++j) {
            EXPECT_EQ(x->GetSub(j)->SubIndex, y->GetSub(j)->SubIndex);
            EXPECT_EQ(x->GetSub(j)->ParentIndex, y->GetSub(j)->ParentIndex);
            // The sub position j is streamed into the message, since a SCOPED_TRACE names only the
            // parent object.
            EXPECT_TRUE(x->GetSub(j)->SameAs(*y->GetSub(j))) << j;
        }
    }
}

// Reads the reference fixture and checks header texts, list membership, value normalisation and
// sub-entries one field at a time.
TEST_F(DictionaryTest, ReadsThePlainDevice)
{
    TDictionary d;
    load(d, dataFile(QStringLiteral("datasheet-plain.ini")));
    EXPECT_EQ(d.Description, QStringLiteral("Извещатель дымовой"));
    // The creation date is kept as the text in the file, month-day-year, and is not parsed.
    EXPECT_EQ(d.CreationDate, QStringLiteral("02-14-2024"));
    // FileName is the name recorded inside the file, not the path it was read from; a later save
    // replaces it with the saved file's name.
    EXPECT_EQ(d.FileName, QStringLiteral("old-name.eds"));
    EXPECT_EQ(d.VendorNumber, QStringLiteral("0x123"));
    EXPECT_EQ(d.ProductName, QStringLiteral("ИП-212"));
    EXPECT_EQ(d.NodeID, QStringLiteral("5"));
    // No NodeName key: the product names the node.
    EXPECT_EQ(d.NodeName, QStringLiteral("ИП-212"));
    EXPECT_EQ(d.Comments,
              QStringList({QStringLiteral("Первая строка"), QStringLiteral("Вторая строка")}));
    EXPECT_FALSE(d.HasFormulas);

    // Positions follow the list sections: the two mandatory objects come before the three
    // manufacturer ones, since the optional list is empty.
    ASSERT_EQ(d.Count(), 5);
    const quint16 order[] = {0x1000, 0x1001, 0x2001, 0x2002, 0x2003};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.GetIndex(i)->Index, order[i]);
    EXPECT_EQ(d.CountInList(TIndex::MandatoryObjects), 2);
    EXPECT_EQ(d.CountInList(TIndex::OptionalObjects), 0);
    EXPECT_EQ(d.CountInList(TIndex::ManufacturerObjects), 3);

    const TIndex* o1000 = d.FindIndex(0x1000);
    ASSERT_NE(o1000, nullptr);
    EXPECT_EQ(o1000->ParameterName, QStringLiteral("Тип устройства"));
    EXPECT_EQ(o1000->ObjectType, 7);
    EXPECT_EQ(o1000->DataType, 7);
    EXPECT_EQ(o1000->AccessType, 1);
    // The file holds 0x191. Default values are kept in decimal, and 0x191 = 1·256 + 9·16 + 1 =
    // 401.
    EXPECT_EQ(o1000->DefaultValue, QStringLiteral("401"));
    // ParameterValue defaults to the normalised default.
    EXPECT_EQ(o1000->ParameterValue, QStringLiteral("401"));
    // The file gives no HighLimit for this object, yet HighValue is 2^32 − 1. A save onto the
    // original later writes HighLimit=4294967295 for the same object.
    EXPECT_EQ(o1000->HighValue, 4294967295LL);
    EXPECT_EQ(o1000->PDOMapping, 0);
    EXPECT_TRUE(o1000->Loaded);
    // The file spells this access RO. Upper case reads as the same code as lower case, and a save
    // writes it back as ro.
    EXPECT_EQ(d.FindIndex(0x1001)->AccessType, 1);

    const TIndex* o2001 = d.FindIndex(0x2001);
    EXPECT_EQ(o2001->UserText, QStringLiteral("Комната 12"));
    EXPECT_EQ(o2001->ObjectType, 9);
    EXPECT_EQ(o2001->DataType, 0);
    // -1 stands for a mapping that was not read, as also seen for the object without a section in
    // a later test.
    EXPECT_EQ(o2001->PDOMapping, -1);
    ASSERT_EQ(o2001->SubCount(), 3);
    // GetSub takes a position, not a sub-index; here the two coincide because sub-indexes 0, 1 and
    // 2 are all present.
    const TSub* s1 = o2001->GetSub(1);
    EXPECT_EQ(s1->SubIndex, 1);
    EXPECT_EQ(s1->ParentIndex, 0x2001);
    // The file's 0x80 becomes decimal 128. It stays above the high limit of 100, because the
    // loader does not reorder limits.
    EXPECT_EQ(s1->LowLimit, QStringLiteral("128"));
    EXPECT_EQ(s1->HighLimit, QStringLiteral("100"));
    // The current value keeps its text as written, $ prefix included. Default values, by contrast,
    // are normalised: SetDefaultValue("$20") is saved as 32 in the key-order test.
    EXPECT_EQ(s1->ParameterValue, QStringLiteral("$10"));
    EXPECT_EQ(s1->AccessType, 3);
    EXPECT_TRUE(s1->Loaded);
    EXPECT_TRUE(s1->UserText.isEmpty());
    const TSub* s2 = o2001->GetSub(2);
    EXPECT_EQ(s2->DefaultValue, QStringLiteral("10"));
    EXPECT_TRUE(s2->Hidden);
    EXPECT_EQ(s2->AccessType, 5);
    EXPECT_EQ(o2001->GetSub(0)->AccessType, 6);

    const TIndex* o2002 = d.FindIndex(0x2002);
    // A string object takes its Size from the file, and its value is compared as text.
    EXPECT_EQ(o2002->ValueClass, TElement::ClassString);
    EXPECT_EQ(o2002->Size, 20);
    EXPECT_EQ(o2002->ParameterValue, QStringLiteral("Коридор"));
    EXPECT_EQ(d.FindIndex(0x2003)->AccessType, 0);
    // An index that is in no list gives nullptr, not an empty object.
    EXPECT_EQ(d.FindIndex(0x3000), nullptr);
}

// Exercises the position bounds of GetIndex and the effect of adding the same index twice.
TEST_F(DictionaryTest, PositionsOutsideTheListGiveNone)
{
    TDictionary d;
    EXPECT_EQ(d.GetIndex(0), nullptr);
    // AddIndex accepts an index that is already present and appends a second object, so Count
    // becomes 2.
    d.AddIndex(0x1000, 0);
    d.AddIndex(0x1000, 0);
    EXPECT_EQ(d.Count(), 2);
    EXPECT_NE(d.GetIndex(1), nullptr);
    // Negative positions, the position equal to Count, and values at and above the 16-bit limit
    // all give nullptr.
    for (int position : {-1, 2, 65535, 65536})
        EXPECT_EQ(d.GetIndex(position), nullptr) << position;
    // The first of repeated indexes is found.
    EXPECT_EQ(d.FindIndex(0x1000), d.GetIndex(0));
    // Clear empties the list, so Count returns to zero.
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
}

// Sub-entries are stored by position. With only sub-indexes 0 and 5 in the file, GetSub(1) is
// sub-index 5, not a filler for 1.
TEST_F(DictionaryTest, SubIndexGapsAndTheSubNumber)
{
    TDictionary d;
    load(d, dataFile(QStringLiteral("datasheet-gaps.ini")));
    const TIndex* two = d.FindIndex(0x2001);
    ASSERT_EQ(two->SubCount(), 2);
    EXPECT_EQ(two->GetSub(0)->SubIndex, 0);
    EXPECT_EQ(two->GetSub(1)->SubIndex, 5);
    EXPECT_EQ(two->GetSub(1)->ParameterName, QStringLiteral("Пять"));
    const TIndex* one = d.FindIndex(0x2002);
    ASSERT_EQ(one->SubCount(), 1);
    // The second object holds only sub-index 0, at position 0.
    EXPECT_EQ(one->GetSub(0)->SubIndex, 0);
    // A NodeName key that is present and empty stays empty.
    EXPECT_TRUE(d.NodeName.isEmpty());
    // Here the product name is set but does not fill the empty NodeName, unlike the plain file,
    // which has no NodeName key at all.
    EXPECT_EQ(d.ProductName, QStringLiteral("Шлейф"));
}

// The formula fixture declares an argument table object and a formula object, and the sheet's
// HasFormulas is set.
TEST_F(DictionaryTest, ArgumentTableAndFormulaObjects)
{
    TDictionary d;
    load(d, dataFile(QStringLiteral("datasheet-formula.ini")));
    EXPECT_TRUE(d.HasFormulas);
    // The argument table is bound to the object whose data type is 0xA0.
    EXPECT_EQ(d.ArgTable->ObjectIndex, 0x2100);
    EXPECT_EQ(d.ArgTable->SizeBytes, 512);
    // 512 bytes make 128 slots of four bytes each; the next test shows the same ratio with 1020
    // bytes and 255 slots.
    EXPECT_EQ(d.ArgTable->SlotCount, 128);
    const TIndex* table = d.FindIndex(0x2100);
    EXPECT_EQ(table->DataType, 0xA0);
    // The table object itself reports Size 0, even though its byte size lives in ArgTable.
    EXPECT_EQ(table->Size, 0);
    EXPECT_EQ(table->SubCount(), 2);
    const TIndex* formula = d.FindIndex(0x2200);
    // The formula object's Size, HighValue and its text value come from the file; the value is
    // kept as the formula text.
    EXPECT_EQ(formula->DataType, 0xF0);
    EXPECT_EQ(formula->Size, 8);
    EXPECT_EQ(formula->HighValue, 14);
    EXPECT_EQ(formula->ParameterValue, QStringLiteral("(A + B)"));
    // The declarations of the own types are no objects.
    EXPECT_EQ(d.Count(), 2);
}

// Writes a file whose table object has no HighLimit key and checks what the argument table falls
// back to.
TEST_F(DictionaryTest, ArgumentTableObjectWithoutHighLimitKeepsTheSizeAndFreesTheSlots)
{
    const QString file = path(QStringLiteral("table.ini"));
    ASSERT_TRUE(testsupport::writeCp1251(file, QStringLiteral("[ManufacturerObjects]\n"
                                                              "SupportedObjects=1\n"
                                                              "1=0x2100\n"
                                                              "[2100]\n"
                                                              "ObjectType=0x8\n"
                                                              "DataType=0xA0\n")));
    TDictionary d;
    load(d, file);
    EXPECT_EQ(d.ArgTable->ObjectIndex, 0x2100);
    // Without HighLimit the table keeps 1020 bytes, which at four bytes a slot gives 255 slots.
    EXPECT_EQ(d.ArgTable->SizeBytes, 1020);
    EXPECT_EQ(d.ArgTable->SlotCount, 255);
    // A table object alone does not set HasFormulas.
    EXPECT_FALSE(d.HasFormulas);
}

// Leaves a table in a changed state, then loads a file without a table, to check that nothing from
// before survives the load.
TEST_F(DictionaryTest, LoadingStartsFromANewArgumentTable)
{
    TDictionary d;
    d.ArgTable->ObjectIndex = 0x2100;
    // 40 bytes give 10 slots. The allocation below fills one of them.
    d.ArgTable->SetSize(40);
    int slot = 0;
    d.ArgTable->Allocate(QStringLiteral("0A01100F"), slot);
    // Slot 200 lies beyond 10 slots, so the size is raised to 1020 to write it and lowered again.
    // The text is left in a slot past the current size.
    d.ArgTable->SetSize(1020);
    d.ArgTable->SetText(200, QStringLiteral("0B020200"));
    d.ArgTable->SetSize(40);
    load(d, dataFile(QStringLiteral("datasheet-plain.ini")));
    TArgTable fresh;
    // After the load the table equals a freshly built one, including the slot that was out of
    // range when the load began.
    EXPECT_TRUE(d.ArgTable->Equals(fresh));
    // All 255 slots are checked, not only the first 10 that the last size covered.
    for (int s = 0; s < 255; ++s)
        EXPECT_TRUE(TArgTable::IsFreeText(d.ArgTable->GetArgument(s).Text)) << s;
}

// The fixture lists an object that has no section and has a list entry that gives no object
// number.
TEST_F(DictionaryTest, ListEntryMissingGivesObjectZeroAndMissingSectionGivesDefaults)
{
    TDictionary d;
    load(d, dataFile(QStringLiteral("datasheet-missing-section.ini")));
    ASSERT_EQ(d.Count(), 3);
    // Object 0x2005 is listed but has no section. It still gets an entry with empty texts, zero
    // types, PDOMapping -1 and no subs, and it counts as loaded.
    const TIndex* noSection = d.GetIndex(1);
    EXPECT_EQ(noSection->Index, 0x2005);
    EXPECT_TRUE(noSection->ParameterName.isEmpty());
    EXPECT_EQ(noSection->DataType, 0);
    EXPECT_EQ(noSection->ObjectType, 0);
    EXPECT_EQ(noSection->PDOMapping, -1);
    EXPECT_EQ(noSection->SubCount(), 0);
    EXPECT_TRUE(noSection->Loaded);
    // The list entry without a usable value becomes object 0 at its position; it is not skipped.
    EXPECT_EQ(d.GetIndex(2)->Index, 0);
    EXPECT_TRUE(d.Description.isEmpty());
    EXPECT_EQ(d.NodeName, QStringLiteral("Неполный"));
}

// For each bad input, a sheet that already holds data must come out of the failed load unchanged,
// and the error text must name the file and the offending place.
TEST_F(DictionaryTest, FailedLoadLeavesTheDataSheetAsItWasAndSaysWhere)
{
    const QString bigCount = path(QStringLiteral("big.ini"));
    // A list count far beyond any real file is rejected as an error for that key.
    ASSERT_TRUE(
        testsupport::writeCp1251(bigCount, QStringLiteral("[OptionalObjects]\n"
                                                          "SupportedObjects=2000000000\n")));
    const QString badTable = path(QStringLiteral("badtable.ini"));
    // A table size that is not a number fails the load rather than falling back to the default
    // 1020 bytes.
    ASSERT_TRUE(testsupport::writeCp1251(badTable, QStringLiteral("[ManufacturerObjects]\n"
                                                                  "SupportedObjects=1\n"
                                                                  "1=0x2100\n"
                                                                  "[2100]\n"
                                                                  "DataType=0xA0\n"
                                                                  "HighLimit=много\n")));
    const QString badSub = path(QStringLiteral("badsub.ini"));
    // An empty PDOMapping value in a sub section is an error, whereas a missing section gives
    // defaults.
    ASSERT_TRUE(testsupport::writeCp1251(badSub, QStringLiteral("[ManufacturerObjects]\n"
                                                                "SupportedObjects=1\n"
                                                                "1=0x2001\n"
                                                                "[2001]\n"
                                                                "SubNumber=1\n"
                                                                "[2001sub0]\n"
                                                                "PDOMapping=\n")));
    // Files that hold no section a node parameter file has: reading one would give an empty data
    // sheet, which a save puts in place of the file.
    QStringList sectionless;
    for (const auto& c : testsupport::contentsWithoutSections()) {
        // Each content gets its own file, numbered by how many files were written before it.
        sectionless << path(QStringLiteral("без разделов %1.ini").arg(sectionless.size()));
        ASSERT_TRUE(testsupport::writeFile(sectionless.last(), c.bytes));
    }
    const QString foreign = path(QStringLiteral("foreign.ini"));
    // Section names that resemble node sections but do not match: a foreign section, five digits,
    // a suffix after the index, a sub without an index, and a sub without a number.
    ASSERT_TRUE(testsupport::writeCp1251(
        foreign, QStringLiteral("[Settings]\nA=1\n[12345]\nB=2\n[2001x]\n[sub1]\n[2001sub]\n")));
    const struct
    {
        QString file;
        // Every string listed must appear in the error text; the absent file only needs its name
        // there.
        QStringList mentions; // what the error text names
    } cases[] = {
        {sectionless[0], {sectionless[0], QStringLiteral("не является файлом параметров узла")}},
        {sectionless[1], {sectionless[1], QStringLiteral("не является файлом параметров узла")}},
        {sectionless[2], {sectionless[2], QStringLiteral("не является файлом параметров узла")}},
        {foreign, {foreign, QStringLiteral("не является файлом параметров узла")}},
        {dataFile(QStringLiteral("datasheet-bad-datatype.ini")),
         {QStringLiteral("datasheet-bad-datatype.ini"), QStringLiteral("[2002]"),
          QStringLiteral("DataType"), QStringLiteral("0x00GG")}},
        {dataFile(QStringLiteral("datasheet-bad-list-entry.ini")),
         {QStringLiteral("datasheet-bad-list-entry.ini"), QStringLiteral("[ManufacturerObjects]"),
          QStringLiteral("\"2\""), QStringLiteral("двадцать")}},
        {badTable,
         {QStringLiteral("badtable.ini"), QStringLiteral("[2100]"), QStringLiteral("HighLimit")}},
        {badSub,
         {QStringLiteral("badsub.ini"), QStringLiteral("[2001sub0]"),
          QStringLiteral("PDOMapping")}},
        {bigCount,
         {QStringLiteral("big.ini"), QStringLiteral("[OptionalObjects]"),
          QStringLiteral("SupportedObjects")}},
        {path(QStringLiteral("absent.ini")), {QStringLiteral("absent.ini")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // A fresh sheet per case, filled from the formula fixture so that objects, table, comments
        // and header all hold data to lose.
        TDictionary d;
        load(d, dataFile(QStringLiteral("datasheet-formula.ini")));
        // Changing the table and comments after the load makes the state differ from anything a
        // reload of the fixture would give.
        d.ArgTable->SetText(3, QStringLiteral("0A01100F"));
        d.Comments << QStringLiteral("правка");
        TDictionary before;
        // Assign takes a deep copy, so later changes to d cannot reach before.
        before.Assign(d);

        // loadedFrom starts with a marker text, so the test can see that a failed load does not
        // write it.
        QString error, loadedFrom = QStringLiteral("unchanged");
        EXPECT_FALSE(d.LoadFromFile(c.file, &error, &loadedFrom));
        for (const QString& m : c.mentions)
            EXPECT_TRUE(error.contains(m)) << error.toStdString() << " lacks " << m.toStdString();
        EXPECT_EQ(loadedFrom, QStringLiteral("unchanged"));

        // Entries, table, comments and header fields are all compared, since a partial load could
        // leave any of them changed.
        expectSameEntries(d, before);
        EXPECT_TRUE(d.ArgTable->Equals(*before.ArgTable));
        EXPECT_EQ(d.Comments, before.Comments);
        EXPECT_EQ(d.ProductName, QStringLiteral("Блок"));
        EXPECT_EQ(d.FileName, QStringLiteral("formula.eds"));
        EXPECT_TRUE(d.HasFormulas);
    }
}

// Each one-section file must load, whatever the letter case of the section name.
TEST_F(DictionaryTest, AnySectionOfANodeParameterFileMakesOne)
{
    // Each of these holds one section a node parameter file has, whatever the letter case.
    const QString texts[] = {
        QStringLiteral("[FileInfo]\nDescription=Блок\n"),
        QStringLiteral("[comments]\nLines=0\n"),
        QStringLiteral("[MANUFACTUREROBJECTS]\nSupportedObjects=0\n"),
        QStringLiteral("[2000]\nParameterName=Порог\n"),
        QStringLiteral("[2001sub1a]\n"),
        QStringLiteral("[F0]\nParameterName=FORMULA\n"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The same file name is reused, and each case writes it anew.
        const QString file = path(QStringLiteral("один.ini"));
        ASSERT_TRUE(testsupport::writeCp1251(file, text));
        TDictionary d;
        QString error;
        // Only success is checked; what the sheet then holds is not.
        EXPECT_TRUE(d.LoadFromFile(file, &error)) << error.toStdString();
    }
}

// A bare file name is looked up in the program folder, and loadedFrom reports the full path that
// was actually read.
TEST_F(DictionaryTest, TellsWhichFileItRead)
{
    const QString programDir = dir() + QStringLiteral("программа/");
    ASSERT_TRUE(QDir().mkpath(programDir));
    ASSERT_TRUE(QFile::copy(dataFile(QStringLiteral("datasheet-gaps.ini")),
                            programDir + QStringLiteral("узел.ini")));
    // Paths::setProgramFolder is global state, so the Restore object below resets it when the test
    // ends, even if an ASSERT returns early.
    Paths::setProgramFolder(programDir);
    struct Restore
    {
        ~Restore() { Paths::setProgramFolder(QString()); }
    } restore;

    TDictionary d;
    QString error, loadedFrom;
    ASSERT_TRUE(d.LoadFromFile(QStringLiteral("узел.ini"), &error, &loadedFrom));
    // The relative name comes back joined to the program folder.
    EXPECT_EQ(loadedFrom, programDir + QStringLiteral("узел.ini"));
    EXPECT_EQ(d.Count(), 2);

    ASSERT_TRUE(
        d.LoadFromFile(dataFile(QStringLiteral("datasheet-plain.ini")), &error, &loadedFrom));
    // An absolute path comes back unchanged.
    EXPECT_EQ(loadedFrom, dataFile(QStringLiteral("datasheet-plain.ini")));
}

// Loads and saves through a path that joins its last part with a backslash.
TEST_F(DictionaryTest, SavesThroughTheStoredFormOfTheNameItWasLoadedWith)
{
    // The designer names node files in the stored Windows form ("tmpprjct\\x\\node.ini").
    ASSERT_TRUE(QDir().mkpath(dir() + QStringLiteral("ветка")));
    ASSERT_TRUE(QFile::copy(dataFile(QStringLiteral("datasheet-plain.ini")),
                            dir() + QStringLiteral("ветка/узел.ini")));
    // The folder part uses '/', and the last step uses '\\' as the stored form does.
    const QString stored = dir() + QStringLiteral("ветка\\узел.ini");
    TDictionary d;
    load(d, stored);
    d.ProductName = QStringLiteral("Изменено");
    QString error;
    ASSERT_TRUE(d.SaveToFile(stored, &error)) << error.toStdString();
    // The node file itself changed, and no stray file named with a backslash appeared.
    EXPECT_EQ(IniFile(dir() + QStringLiteral("ветка/узел.ini"))
                  .readString(QStringLiteral("DeviceInfo"), QStringLiteral("ProductName")),
              QStringLiteral("Изменено"));
    // The top folder holds only the subfolder; a file named after the whole backslashed text would
    // be listed here.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), QStringList());
    // The FileName written into the file is only the part after the last backslash.
    EXPECT_EQ(IniFile(dir() + QStringLiteral("ветка/узел.ini"))
                  .readString(QStringLiteral("FileInfo"), QStringLiteral("FileName")),
              QStringLiteral("узел.ini"));
}

// Loads each fixture, saves it into a new file, loads that file again, and compares the two
// sheets.
TEST_F(DictionaryTest, RoundTripThroughANewFileKeepsEveryEntry)
{
    for (const char* fixture : {"datasheet-plain.ini", "datasheet-gaps.ini",
                                "datasheet-formula.ini", "datasheet-missing-section.ini"}) {
        SCOPED_TRACE(fixture);
        TDictionary first;
        load(first, dataFile(QString::fromUtf8(fixture)));
        // The saved file is removed first so that every fixture is written into a new file, not
        // over the previous one.
        const QString saved = path(QStringLiteral("новый файл.ini"));
        QFile::remove(saved);
        QString error;
        ASSERT_TRUE(first.SaveToFile(saved, &error)) << error.toStdString();
        TDictionary second;
        load(second, saved);
        expectSameEntries(first, second);
        EXPECT_EQ(second.HasFormulas, first.HasFormulas);
        EXPECT_EQ(second.Comments, first.Comments);
        EXPECT_EQ(second.ProductName, first.ProductName);
        EXPECT_EQ(second.Description, first.Description);
        EXPECT_EQ(second.ArgTable->SizeBytes, first.ArgTable->SizeBytes);
        // After a save, FileName becomes the saved file's own name, not the name recorded in the
        // fixture.
        EXPECT_EQ(second.FileName, QStringLiteral("новый файл.ini"));
        // UserText is checked here because expectSameEntries does not cover it.
        for (int i = 0; i < first.Count(); ++i)
            EXPECT_EQ(second.GetIndex(i)->UserText, first.GetIndex(i)->UserText);
    }
}

// Compares every key of the original file before and after a save onto it. Only the listed changes
// may appear, and each must appear with exactly the listed old and new value.
TEST_F(DictionaryTest, SavingOntoTheOriginalChangesOnlyTheWritersKeys)
{
    const QString file = copyOf(QStringLiteral("datasheet-plain.ini"));
    const auto before = keysOf(file);
    // 14:45 on 7 March 2026 is written on a 12-hour clock as 02:45PM, and the date is written
    // month first as 03-07-2026.
    FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(14, 45)));
    ScopedClock useClock(&clock);
    TDictionary d;
    load(d, file);
    QString error;
    ASSERT_TRUE(d.SaveToFile(file, &error)) << error.toStdString();
    const auto after = keysOf(file);

    using Key = QPair<QString, QString>;
    // Keys the writer owns whose value changes: the stamp, the name, numbers it writes in its
    // own form, and keys it adds.
    const QMap<Key, QPair<QString, QString>> expected = {
        {{QStringLiteral("FileInfo"), QStringLiteral("ModificationTime")},
         {QStringLiteral("11:20AM"), QStringLiteral("02:45PM")}},
        {{QStringLiteral("FileInfo"), QStringLiteral("ModificationDate")},
         {QStringLiteral("03-01-2024"), QStringLiteral("03-07-2026")}},
        {{QStringLiteral("FileInfo"), QStringLiteral("FileName")},
         {QStringLiteral("old-name.eds"), QStringLiteral("datasheet-plain.ini")}},
        {{QStringLiteral("1000"), QStringLiteral("DefaultValue")},
         {QStringLiteral("0x191"), QStringLiteral("401")}},
        {{QStringLiteral("1000"), QStringLiteral("ParameterValue")},
         {QString(), QStringLiteral("401")}},
        {{QStringLiteral("1001"), QStringLiteral("AccessType")},
         {QStringLiteral("RO"), QStringLiteral("ro")}},
        {{QStringLiteral("1001"), QStringLiteral("LowLimit")}, {QString(), QStringLiteral("0")}},
        {{QStringLiteral("1001"), QStringLiteral("HighLimit")}, {QString(), QStringLiteral("255")}},
        {{QStringLiteral("1001"), QStringLiteral("DefaultValue")},
         {QString(), QStringLiteral("0")}},
        {{QStringLiteral("1001"), QStringLiteral("ParameterValue")},
         {QString(), QStringLiteral("0")}},
        {{QStringLiteral("1000"), QStringLiteral("LowLimit")}, {QString(), QStringLiteral("0")}},
        {{QStringLiteral("1000"), QStringLiteral("HighLimit")},
         {QString(), QStringLiteral("4294967295")}},
        {{QStringLiteral("2001sub0"), QStringLiteral("LowLimit")},
         {QString(), QStringLiteral("0")}},
        {{QStringLiteral("2001sub0"), QStringLiteral("HighLimit")},
         {QString(), QStringLiteral("255")}},
        {{QStringLiteral("2001sub0"), QStringLiteral("ParameterValue")},
         {QString(), QStringLiteral("2")}},
        {{QStringLiteral("2001sub1"), QStringLiteral("LowLimit")},
         {QStringLiteral("0x80"), QStringLiteral("128")}},
        {{QStringLiteral("2001sub2"), QStringLiteral("HighLimit")},
         {QString(), QStringLiteral("65535")}},
        {{QStringLiteral("2001sub2"), QStringLiteral("DefaultValue")},
         {QString(), QStringLiteral("10")}},
        {{QStringLiteral("2001sub2"), QStringLiteral("ParameterValue")},
         {QString(), QStringLiteral("10")}},
        {{QStringLiteral("DeviceComissioning"), QStringLiteral("NodeName")},
         {QString(), QStringLiteral("ИП-212")}},
        {{QStringLiteral("MandatoryObjects"), QStringLiteral("2")},
         {QStringLiteral("4097"), QStringLiteral("0x1001")}},
    };
    // Maps each changed key to its (before, after) pair; a missing side reads as an empty string.
    QMap<Key, QPair<QString, QString>> changed;
    // Joins the keys of both maps so that added and removed keys are both seen. Keys present in
    // both appear twice, but the insert below collapses them.
    QList<Key> all = before.keys() + after.keys();
    for (const Key& k : all)
        if (before.value(k) != after.value(k) || before.contains(k) != after.contains(k))
            changed.insert(k, {before.value(k), after.value(k)});
    // Fails for each change that the expected map does not list.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        EXPECT_TRUE(expected.contains(it.key()))
            << "unexpected change of [" << it.key().first.toStdString() << "] "
            << it.key().second.toStdString() << ": " << it.value().first.toStdString() << " -> "
            << it.value().second.toStdString();
    // Fails for each listed change that did not happen as given.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(changed.value(it.key()), it.value())
            << it.key().first.toStdString() << " " << it.key().second.toStdString();
    // An access word that means nothing is not written, so the old one stays.
    EXPECT_EQ(after.value({QStringLiteral("2003"), QStringLiteral("AccessType")}),
              QStringLiteral("write"));
    // Sections the writer does not handle keep their keys.
    EXPECT_EQ(after.value({QStringLiteral("Unknown"), QStringLiteral("Key")}),
              QStringLiteral("value"));
}

// Saves a sheet built in memory over an older file that holds more keys than the sheet would
// write.
TEST_F(DictionaryTest, SavingOverAnOldFileEmptiesItsTextsAndKeepsTheRest)
{
    const QString file = path(QStringLiteral("old.ini"));
    ASSERT_TRUE(testsupport::writeCp1251(file, QStringLiteral("[ManufacturerObjects]\n"
                                                              "SupportedObjects=1\n"
                                                              "1=0x2001\n"
                                                              "[2001]\n"
                                                              "ParameterName=Старое\n"
                                                              "DefaultValue=старое\n"
                                                              "Hidden=1\n"
                                                              "UserText=старый\n"
                                                              "PDOMapping=1\n"
                                                              "[TypeDefinitions]\n"
                                                              "SupportedObjects=2\n")));
    TDictionary d;
    // The sheet holds this one object and was never loaded from the file.
    TIndex* o = d.AddIndex(0x2001, TIndex::ManufacturerObjects);
    o->ParameterName = QStringLiteral("Новое");
    // No error pointer is passed; only the return value is checked.
    ASSERT_TRUE(d.SaveToFile(file));
    IniFile ini(file);
    EXPECT_EQ(ini.readString(QStringLiteral("2001"), QStringLiteral("ParameterName")),
              QStringLiteral("Новое"));
    // The data sheet's empty texts replace the file's, so that a load gives them back.
    for (const char* key : {"DefaultValue", "UserText"}) {
        // readString with the default "-" tells a present empty key, which reads as empty, from a
        // missing key, which would read as "-".
        EXPECT_TRUE(ini.valueExists(QStringLiteral("2001"), QLatin1String(key))) << key;
        EXPECT_EQ(ini.readString(QStringLiteral("2001"), QLatin1String(key), QStringLiteral("-")),
                  QString())
            << key;
    }
    // Hidden and PDOMapping keep the file's old values: the writer does not remove keys for these
    // fields.
    EXPECT_EQ(ini.readString(QStringLiteral("2001"), QStringLiteral("Hidden")),
              QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("2001"), QStringLiteral("PDOMapping")),
              QStringLiteral("1"));
    // Sections of the own types already in the file stay; none are added.
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("TypeDefinitions")));
    // Unlike in the key-order test, which sets HasFormulas, this sheet gets no A0 or F0 sections.
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("A0")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("F0")));
}

// Emptied texts, saved over the file they came from or into a new one, load back empty; an
// empty key is written only where leaving it out would load as something else.
TEST_F(DictionaryTest, EmptiedTextsLoadBackEmpty)
{
    // Three string objects: 2001 has a value in the file, 2002 has only a default, and 2003 has
    // neither. The node name is set apart from the product name.
    const QString original = QStringLiteral("[DeviceInfo]\n"
                                            "ProductName=Блок\n"
                                            "[DeviceComissioning]\n"
                                            "NodeName=Узел у входа\n"
                                            "[ManufacturerObjects]\n"
                                            "SupportedObjects=3\n"
                                            "1=0x2001\n"
                                            "2=0x2002\n"
                                            "3=0x2003\n"
                                            "[2001]\n"
                                            "ParameterName=Название\n"
                                            "UserText=Комната 12\n"
                                            "ObjectType=0x7\n"
                                            "DataType=0x0009\n"
                                            "AccessType=rw\n"
                                            "HighLimit=20\n"
                                            "ParameterValue=Коридор\n"
                                            "[2002]\n"
                                            "ParameterName=Режим\n"
                                            "ObjectType=0x7\n"
                                            "DataType=0x0009\n"
                                            "AccessType=rw\n"
                                            "HighLimit=20\n"
                                            "DefaultValue=Обычный\n"
                                            "[2003]\n"
                                            "ParameterName=Примечание\n"
                                            "ObjectType=0x7\n"
                                            "DataType=0x0009\n"
                                            "AccessType=rw\n"
                                            "HighLimit=20\n");
    // Whether the key should be in the saved file as an empty value or be left out.
    enum class Key
    {
        Empty,  // written as an empty key
        Missing // not in the file
    };
    // Each case changes one text of the loaded sheet, or none, saves in place or into a new file,
    // and states whether the key must be written empty.
    const struct
    {
        const char* name;
        bool newFile;
        std::function<void(TDictionary&)> change;
        QString section;
        QString key;
        Key expected;
    } cases[] = {
        {"a string emptied over its key", false,
         [](TDictionary& d) { d.FindIndex(0x2001)->ParameterValue.clear(); },
         QStringLiteral("2001"), QStringLiteral("ParameterValue"), Key::Empty},
        {"a value emptied where the default would fill it", false,
         [](TDictionary& d) { d.FindIndex(0x2002)->ParameterValue.clear(); },
         QStringLiteral("2002"), QStringLiteral("ParameterValue"), Key::Empty},
        {"the same into a new file", true,
         [](TDictionary& d) { d.FindIndex(0x2002)->ParameterValue.clear(); },
         QStringLiteral("2002"), QStringLiteral("ParameterValue"), Key::Empty},
        {"a cleared user text", false,
         [](TDictionary& d) { d.FindIndex(0x2001)->UserText.clear(); }, QStringLiteral("2001"),
         QStringLiteral("UserText"), Key::Empty},
        {"an emptied node name, which the product's would fill", true,
         [](TDictionary& d) { d.NodeName.clear(); }, QStringLiteral("DeviceComissioning"),
         QStringLiteral("NodeName"), Key::Empty},
        {"an empty value without a default, in place", false, [](TDictionary&) {},
         QStringLiteral("2003"), QStringLiteral("ParameterValue"), Key::Missing},
        {"a cleared user text in a new file", true,
         [](TDictionary& d) { d.FindIndex(0x2001)->UserText.clear(); }, QStringLiteral("2001"),
         QStringLiteral("UserText"), Key::Missing},
        {"an empty value without a default in a new file", true, [](TDictionary&) {},
         QStringLiteral("2003"), QStringLiteral("ParameterValue"), Key::Missing},
    };
    // Every case starts from the same original file, so no case depends on an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("node.ini"));
        ASSERT_TRUE(testsupport::writeCp1251(file, original));
        TDictionary held;
        load(held, file);
        // Empty key where leaving it out would load as something else: 2001's old value in place,
        // 2002's default, and the product name for the node. Left out where absence already loads
        // empty: 2003, and the user text in a new file.
        c.change(held);
        // Cases for a new file save next to the original rather than over it.
        const QString target = c.newFile ? path(QStringLiteral("new.ini")) : file;
        // A new.ini left over from an earlier case is removed, so the save really writes a new
        // file.
        if (c.newFile)
            QFile::remove(target);
        QString error;
        ASSERT_TRUE(held.SaveToFile(target, &error)) << error.toStdString();

        TDictionary reloaded;
        load(reloaded, target);
        // The reload must give back the emptied text, whichever way the key was written.
        expectSameEntries(held, reloaded);
        for (int i = 0; i < held.Count(); ++i)
            EXPECT_EQ(reloaded.GetIndex(i)->UserText, held.GetIndex(i)->UserText) << i;
        EXPECT_EQ(reloaded.NodeName, held.NodeName);

        const IniFile ini(target);
        // The key exists exactly in the Empty cases; there its value must also read as empty.
        EXPECT_EQ(ini.valueExists(c.section, c.key), c.expected == Key::Empty);
        if (c.expected == Key::Empty) {
            EXPECT_EQ(ini.readString(c.section, c.key, QStringLiteral("-")), QString());
        }
    }
}

// Builds a sheet in memory and checks the whole saved text, including section order, key order and
// line ends.
TEST_F(DictionaryTest, NewFileHasTheKeysInTheirOrder)
{
    // 00:07 is written as 12:07AM on a 12-hour clock.
    FixedClock clock(QDateTime(QDate(2026, 1, 5), QTime(0, 7)));
    ScopedClock useClock(&clock);
    TDictionary d;
    d.Description = QStringLiteral("Описание");
    d.CreationDate = QStringLiteral("01-01-2026");
    d.ProductName = QStringLiteral("Блок");
    d.NodeName = QStringLiteral("Узел");
    d.Comments << QStringLiteral("Строка");
    d.HasFormulas = true;
    // The setters normalise limits and defaults to decimal: 0x10 becomes 16, 0x7F becomes 127, and
    // $20 becomes 32.
    TIndex* a = d.AddIndex(0x1000, TIndex::MandatoryObjects);
    a->ObjectType = 7;
    a->SetDataType(0x07);
    a->AccessType = 1;
    a->SetLowLimit(QStringLiteral("0x10"));
    a->SetHighLimit(QStringLiteral("0x7F"));
    a->SetDefaultValue(QStringLiteral("$20"));
    a->PDOMapping = 0;
    a->ParameterName = QStringLiteral("Тип");
    a->UserText = QStringLiteral("мой");
    TIndex* b = d.AddIndex(0x2001, TIndex::ManufacturerObjects);
    b->ObjectType = 9;
    b->Hidden = true;
    // Sub numbers in section names are hex: sub 10 becomes [2001subA] and sub 0x10 becomes
    // [2001sub10].
    TSub* s = b->AddSub(10);
    s->ObjectType = 7;
    s->SetDataType(0xF0);
    s->SetHighLimit(QStringLiteral("30"));
    s->ParameterValue = QStringLiteral("(A)");
    // A sub-entry's user text does not appear in the expected output below.
    s->UserText = QStringLiteral("не пишется");
    b->AddSub(0x10);
    // Added last but listed under MandatoryObjects. The object sections follow the order of
    // adding, so [1018] comes after [2001].
    TIndex* c = d.AddIndex(0x1018, TIndex::MandatoryObjects);
    c->AccessType = 0;
    c->PDOMapping = -1;

    const QString file = path(QStringLiteral("order.ini"));
    ASSERT_TRUE(d.SaveToFile(file));
    // CRLF line ends with a blank line after each section. HasFormulas adds the TypeDefinitions,
    // A0 and F0 sections before the lists.
    const QString expected = QStringLiteral(
        "[FileInfo]\r\nDescription=Описание\r\nCreationDate=01-01-2026\r\n"
        "ModificationTime=12:07AM\r\nModificationDate=01-05-2026\r\nFileName=order.ini\r\n\r\n"
        "[DeviceInfo]\r\nProductName=Блок\r\n\r\n"
        "[DeviceComissioning]\r\nNodeName=Узел\r\n\r\n"
        "[Comments]\r\nLines=1\r\nLine1=Строка\r\n\r\n"
        "[TypeDefinitions]\r\nSupportedObjects=2\r\n1=0xA0\r\n2=0xF0\r\n\r\n"
        "[A0]\r\nParameterName=ARGSTABLE\r\nObjectType=0x5\r\nDataType=0x000F\r\n"
        "AccessType=ro\r\nDefaultValue=0\r\nPDOMapping=0\r\n\r\n"
        "[F0]\r\nParameterName=FORMULA\r\nObjectType=0x5\r\nDataType=0x0009\r\n"
        "AccessType=ro\r\nDefaultValue=0\r\nPDOMapping=0\r\n\r\n"
        "[MandatoryObjects]\r\nSupportedObjects=2\r\n1=0x1000\r\n2=0x1018\r\n\r\n"
        "[OptionalObjects]\r\nSupportedObjects=0\r\n\r\n"
        "[ManufacturerObjects]\r\nSupportedObjects=1\r\n1=0x2001\r\n\r\n"
        "[1000]\r\nParameterName=Тип\r\nUserText=мой\r\nObjectType=0x7\r\nDataType=0x0007\r\n"
        "AccessType=ro\r\nDefaultValue=32\r\nPDOMapping=0\r\nLowLimit=16\r\nHighLimit=127\r\n"
        // Left out, the empty value would load as the default.
        "ParameterValue=\r\n\r\n"
        "[2001]\r\nObjectType=0x9\r\nHidden=1\r\nSubNumber=2\r\n\r\n"
        "[2001subA]\r\nObjectType=0x7\r\nDataType=0x00F0\r\nHighLimit=30\r\n"
        "ParameterValue=(A)\r\n\r\n"
        "[2001sub10]\r\nObjectType=0x0\r\n\r\n"
        "[1018]\r\nObjectType=0x0\r\n\r\n");
    // The file is decoded from code page 1251 before it is compared, so Cyrillic texts are
    // compared as written.
    EXPECT_EQ(CodePage::decode(testsupport::readFile(file)), expected);
}

// A clock that moves on by a minute at every reading.
class TickingClock : public Clock
{
public:
    // The first reading returns start; every later reading is one minute after the previous one.
    explicit TickingClock(const QDateTime& start) : m_next(start) {}
    // Counts the reading and moves the next time on, so a second call within one save would show
    // both in the count and in the written stamp.
    QDateTime now() const override
    {
        ++readings;
        const QDateTime t = m_next;
        m_next = m_next.addSecs(60);
        return t;
    }
    // Waiting does nothing, so the time advances only through now().
    void sleep(int) override {}
    // Mutable because now() is const; it tells the test how often the clock was read.
    mutable int readings = 0;

private:
    mutable QDateTime m_next;
};

// A save takes the modification time and date from a single reading of the installed clock.
TEST_F(DictionaryTest, ModificationStampComesFromOneClockReading)
{
    const struct
    {
        QDateTime at;
        const char* time;
        const char* date;
    } cases[] = {
        // At the last minute of a year a second reading would give the next day's date.
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 30)), "11:59PM", "12-31-2025"},
        {QDateTime(QDate(2026, 1, 5), QTime(0, 7)), "12:07AM", "01-05-2026"},
        {QDateTime(QDate(2026, 3, 7), QTime(9, 5)), "09:05AM", "03-07-2026"},
        {QDateTime(QDate(2026, 3, 7), QTime(12, 30)), "12:30PM", "03-07-2026"},
        {QDateTime(QDate(2026, 3, 7), QTime(13, 45)), "01:45PM", "03-07-2026"},
        {QDateTime(QDate(999, 11, 22), QTime(11, 0)), "11:00AM", "11-22-999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // A fresh clock per case, so every case's count starts at zero.
        TickingClock clock(c.at);
        ScopedClock useClock(&clock);
        TDictionary d;
        const QString file = path(QStringLiteral("stamp.ini"));
        ASSERT_TRUE(d.SaveToFile(file));
        // Exactly one reading; with this clock, a second reading would be one minute later.
        EXPECT_EQ(clock.readings, 1);
        IniFile ini(file);
        // Examples of the 12-hour form: 12:30 gives 12:30PM, 13:45 gives 01:45PM, and 9:05 keeps
        // its leading zero as 09:05AM.
        EXPECT_EQ(ini.readString(QStringLiteral("FileInfo"), QStringLiteral("ModificationTime")),
                  QString::fromUtf8(c.time));
        // The year 999 is written without padding as 999.
        EXPECT_EQ(ini.readString(QStringLiteral("FileInfo"), QStringLiteral("ModificationDate")),
                  QString::fromUtf8(c.date));
    }
}

// 256 sub-entries, one more than a single byte can count, must load, save and load again intact.
TEST_F(DictionaryTest, AllSubIndexesFrom0To255SurviveASave)
{
    QString text = QStringLiteral("[ManufacturerObjects]\nSupportedObjects=1\n1=0x2001\n"
                                  "[2001]\nObjectType=0x8\nSubNumber=256\n");
    // Section names carry the sub number in upper-case hex (0 to FF), while each default value is
    // the same number in decimal.
    for (int j = 0; j <= 255; ++j)
        text += QStringLiteral("[2001sub%1]\nObjectType=0x7\nDataType=0x0005\nDefaultValue=%2\n")
                    .arg(QString::number(j, 16).toUpper())
                    .arg(j);
    const QString file = path(QStringLiteral("full.ini"));
    ASSERT_TRUE(testsupport::writeCp1251(file, text));
    TDictionary d;
    load(d, file);
    // All 256 subs are read, so neither the count nor the last sub-index wraps to zero.
    ASSERT_EQ(d.GetIndex(0)->SubCount(), 256);
    EXPECT_EQ(d.GetIndex(0)->GetSub(255)->SubIndex, 255);
    EXPECT_EQ(d.GetIndex(0)->GetSub(255)->DefaultValue, QStringLiteral("255"));

    const QString saved = path(QStringLiteral("full-saved.ini"));
    ASSERT_TRUE(d.SaveToFile(saved));
    // The saved SubNumber is 256, not 0.
    EXPECT_EQ(IniFile(saved).readString(QStringLiteral("2001"), QStringLiteral("SubNumber")),
              QStringLiteral("256"));
    TDictionary again;
    load(again, saved);
    ASSERT_EQ(again.GetIndex(0)->SubCount(), 256);
    expectSameEntries(d, again);
}

// A save that cannot be completed must leave the file that was there byte for byte, and it must
// report an error.
TEST_F(DictionaryTest, FailedSaveLeavesTheOldFileWhole)
{
    const QString file = copyOf(QStringLiteral("datasheet-plain.ini"));
    const QByteArray old = testsupport::readFile(file);
    TDictionary d;
    load(d, file);
    // 200 long comment lines make the saved text far larger than the old size plus 100 bytes.
    for (int i = 0; i < 200; ++i)
        d.Comments << QStringLiteral("Длинная строка комментария, которая не поместится %1").arg(i);
    QString error;
    {
        // The limit is scoped so that it ends before the file is read back below.
        testsupport::ScopedFileSizeLimit limit(old.size() + 100);
        EXPECT_FALSE(d.SaveToFile(file, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    // The old bytes are still there, so no partial write replaced them.
    EXPECT_EQ(testsupport::readFile(file), old);

    // A folder where the file should be cannot be read as one: nothing is written.
    const QString folder = path(QStringLiteral("папка.ini"));
    // A folder carrying a file name stands where the file should be written.
    ASSERT_TRUE(QDir().mkpath(folder));
    error.clear();
    EXPECT_FALSE(d.SaveToFile(folder, &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed save leaves the folder in place as a folder.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Assign replaces everything in the target with copies of the source's objects, subs and argument
// table.
TEST_F(DictionaryTest, AssignMakesADeepCopy)
{
    TDictionary source;
    load(source, dataFile(QStringLiteral("datasheet-formula.ini")));
    int slot = 0;
    // A slot is allocated and given value 5, so that the copy has a table state that did not come
    // from the file.
    source.ArgTable->Allocate(QStringLiteral("0A01100F"), slot);
    source.ArgTable->SetValue(slot, 5);
    // Formula codes beyond a byte, 256 and 0xFFFF, must be copied whole.
    source.GetIndex(1)->FormulaCode = {256, 0xFFFF};
    source.GetIndex(0)->UserText = QStringLiteral("своё");
    source.Comments << QStringLiteral("строка");

    TDictionary copy;
    // The target first holds the plain fixture, so anything left from it would show as a mismatch.
    load(copy, dataFile(QStringLiteral("datasheet-plain.ini")));
    copy.Assign(source);
    expectSameEntries(source, copy);
    EXPECT_TRUE(copy.ArgTable->Equals(*source.ArgTable));
    EXPECT_EQ(copy.ArgTable->GetArgument(slot).Value, 5);
    EXPECT_TRUE(copy.HasFormulas);
    EXPECT_EQ(copy.Comments, source.Comments);
    EXPECT_EQ(copy.ProductName, source.ProductName);
    EXPECT_EQ(copy.NodeName, source.NodeName);
    EXPECT_EQ(copy.FileName, source.FileName);
    // UserText is not carried over by Assign, although the source's first object has one.
    EXPECT_TRUE(copy.GetIndex(0)->UserText.isEmpty());
    EXPECT_EQ(copy.GetIndex(1)->Size, source.GetIndex(1)->Size);
    // The copy's first object is the table object 0x2100 from the formula fixture, and its subs
    // point back to it.
    EXPECT_EQ(copy.GetIndex(0)->GetSub(1)->ParentIndex, 0x2100);

    // Deep: changing the copy leaves the source alone.
    EXPECT_NE(copy.GetIndex(0), source.GetIndex(0));
    // Writing through the copy's sub must not reach the source's sub.
    copy.GetIndex(0)->GetSub(0)->ParameterName = QStringLiteral("другое");
    EXPECT_EQ(source.GetIndex(0)->GetSub(0)->ParameterName, QStringLiteral("Число аргументов"));
}

} // namespace

namespace {

// Texts holding line breaks must come back as single values; no section or key may appear from
// them.
TEST_F(DictionaryTest, LineBreaksInTextsCannotAddKeysOrSections)
{
    TDictionary d;
    // Each of \r and \n becomes one space on saving, so "\r\n" reads back as two spaces.
    d.Description = QStringLiteral("описание\r\n[1000]\r\nDataType=0x0009");
    d.Comments << QStringLiteral("строка\nLines=9");
    TIndex* a = d.AddIndex(0x1000, TIndex::MandatoryObjects);
    a->ObjectType = 7;
    a->SetDataType(0x05);
    TIndex* b = d.AddIndex(0x2001, TIndex::ManufacturerObjects);
    b->SetDataType(0x09);
    // Here the breaks stand alone, so each becomes a single space, as the reloaded value shows.
    b->ParameterValue = QStringLiteral("с прибора\n[1000]\nDataType=0x0009\rHidden=1");
    const QString file = path(QStringLiteral("breaks.ini"));
    ASSERT_TRUE(d.SaveToFile(file));

    TDictionary again;
    load(again, file);
    // 0x1000 keeps data type 0x05, so the "DataType=0x0009" inside the texts did not become a key
    // of [1000].
    EXPECT_EQ(again.FindIndex(0x1000)->DataType, 0x05);
    // The "Hidden=1" after a lone \r stayed part of the value.
    EXPECT_FALSE(again.FindIndex(0x2001)->Hidden);
    EXPECT_EQ(again.FindIndex(0x2001)->ParameterValue,
              QStringLiteral("с прибора [1000] DataType=0x0009 Hidden=1"));
    EXPECT_EQ(again.Description, QStringLiteral("описание  [1000]  DataType=0x0009"));
    EXPECT_EQ(again.Comments, QStringList{QStringLiteral("строка Lines=9")});
}

} // namespace

namespace {

// SaveToFile reports how many characters had no code page 1251 form and were written as '?'.
TEST_F(DictionaryTest, SaveCountsCharactersWithoutACodePage1251Form)
{
    TDictionary d;
    d.ProductName = QStringLiteral("Блок №1");
    const QString file = path(QStringLiteral("cp.ini"));
    int replaced = -1;
    // The output counter is set on every save, including to zero.
    ASSERT_TRUE(d.SaveToFile(file, nullptr, &replaced));
    // Cyrillic and № both exist in code page 1251, so nothing is replaced.
    EXPECT_EQ(replaced, 0);
    d.ProductName = QStringLiteral("Блок ✓ 日本");
    ASSERT_TRUE(d.SaveToFile(file, nullptr, &replaced));
    // The check mark and the two CJK characters each count once: three in all.
    EXPECT_EQ(replaced, 3);
    // Each of them is stored as a single '?', while the spaces and Cyrillic letters stay as they
    // were.
    EXPECT_EQ(IniFile(file).readString(QStringLiteral("DeviceInfo"), QStringLiteral("ProductName")),
              QStringLiteral("Блок ? ??"));
}

} // namespace
