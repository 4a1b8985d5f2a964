// The catalogue database: Jet and SQLite files read into memory, the case-folding collation,
// bound parameters.

#include "CatalogDb.h"
#include "TestSupport.h"

#include <QFile>
#include <mdbtools.h>
#include <sqlite3.h>

namespace {

class CatalogDbTest : public testsupport::TempDirTest
{
protected:
    QString writeSqlite(const QString& name, const char* sql)
    {
        const QString p = path(name);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(p).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return p;
    }
};

} // namespace

TEST_F(CatalogDbTest, ReadsAJetFileIntoMemory)
{
    CatalogDb db;
    QString error;
    ASSERT_TRUE(db.open(testsupport::dataFile("argdb/argdef-permission.mdb"), &error))
        << error.toStdString();
    EXPECT_EQ(db.tableName(QStringLiteral("stdetector")), QStringLiteral("StDetector"));
    EXPECT_EQ(db.tableName(QStringLiteral("StMissing")), QString());
    EXPECT_EQ(db.columns(QStringLiteral("ROOT")),
              QStringList({"ID", "Denotation", "Description", "TypeNum", "BusMin", "BusMax",
                           "AddrMin", "AddrMax", "StatesTable", "Permission", "Sorting"}));
    CatalogDb::Result r;
    ASSERT_TRUE(db.query(QStringLiteral("SELECT ID, TypeNum, Permission, Denotation FROM Root "
                                        "WHERE Denotation = ?1 COLLATE FOLD"),
                         {QStringLiteral("БЛОК[]")}, &r));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.columns, QStringList({"ID", "TypeNum", "Permission", "Denotation"}));
    // Numbers and yes/no values come as integers, texts as text.
    EXPECT_EQ(r.rows[0], (QVariantList{qint64(7), qint64(4), qint64(0), QStringLiteral("Блок[]")}));
}

TEST_F(CatalogDbTest, CopiesASqliteFileAndLeavesItAlone)
{
    const QString p = writeSqlite(QStringLiteral("каталог.db"),
                                  "CREATE TABLE \"Таблица\" (Name TEXT, N INTEGER);"
                                  "INSERT INTO \"Таблица\" VALUES ('Ёлка', 1), ('ёжик', 2);");
    const QByteArray before = testsupport::readFile(p);
    CatalogDb db;
    ASSERT_TRUE(db.open(p));
    // The file is no longer needed: statements run on the copy.
    ASSERT_TRUE(QFile::remove(p));
    CatalogDb::Result r;
    ASSERT_TRUE(db.query(QStringLiteral("SELECT N FROM %1 WHERE Name = ?1 COLLATE FOLD")
                             .arg(CatalogDb::quoteIdentifier(db.tableName("таблица"))),
                         {QStringLiteral("ЁЛКА")}, &r));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0], QVariant(qint64(1)));
    testsupport::writeFile(p, before);
    EXPECT_EQ(testsupport::readFile(p), before);
}

TEST_F(CatalogDbTest, CollationsCompareWithoutRegardToCase)
{
    const QString p = writeSqlite(QStringLiteral("пусто.db"), "CREATE TABLE T (A TEXT);");
    CatalogDb db;
    ASSERT_TRUE(db.open(p));
    // FOLD compares code points after case folding; RUSSIAN puts "Ё" with "Е" too, "Е" first
    // where that is the only difference.
    const struct
    {
        const char* collation;
        const char* a;
        const char* b;
        int order; // -1, 0, 1
    } cases[] = {
        {"FOLD", "Abc", "aBC", 0},      {"FOLD", "Ёлка", "ёЛКА", 0},
        {"FOLD", "ЇІ", "їі", 0},        {"FOLD", "Пожар", "ПОЖАР", 0},
        {"FOLD", "a", "B", -1},         {"FOLD", "Я", "а", 1},
        {"FOLD", "", "a", -1},          {"FOLD", "abc", "ab", 1},
        {"FOLD", "Z", "а", -1},         {"FOLD", "ё", "е", 1},
        {"FOLD", "[,]", "[,]", 0},      {"FOLD", "x1", "X2", -1},
        {"FOLD", "Ёж", "Жук", 1},       {"RUSSIAN", "Ёж", "Жук", -1},
        {"RUSSIAN", "ёж", "Ель", -1},   {"RUSSIAN", "Елка", "Ёлка", -1},
        {"RUSSIAN", "ёлка", "ЕЛКА", 1}, {"RUSSIAN", "Ёлка", "ёЛКА", 0},
        {"RUSSIAN", "Ёлка", "Ель", -1}, {"RUSSIAN", "Я", "а", 1},
        {"RUSSIAN", "Z", "а", -1},      {"RUSSIAN", "Abc", "aBC", 0},
        {"RUSSIAN", "ab", "abc", -1},   {"RUSSIAN", "", "ё", -1},
        {"RUSSIAN", "Ё", "Е", 1},
    };
    for (const auto& c : cases) {
        CatalogDb::Result r;
        ASSERT_TRUE(db.query(QStringLiteral("SELECT ?1 = ?2 COLLATE %1, ?1 < ?2 COLLATE %1")
                                 .arg(QLatin1String(c.collation)),
                             {QString::fromUtf8(c.a), QString::fromUtf8(c.b)}, &r));
        const int order = r.rows[0][0].toInt() ? 0 : r.rows[0][1].toInt() ? -1 : 1;
        EXPECT_EQ(order, c.order) << c.collation << ": " << c.a << " vs " << c.b;
    }
}

TEST_F(CatalogDbTest, ParametersAreBoundAndErrorsReported)
{
    const QString p = writeSqlite(QStringLiteral("k.db"),
                                  "CREATE TABLE T (A TEXT, N INTEGER);"
                                  "INSERT INTO T VALUES ('x', 1), ('it''s', 2), (NULL, 3);");
    CatalogDb db;
    ASSERT_TRUE(db.open(p));
    CatalogDb::Result r;
    ASSERT_TRUE(db.query(QStringLiteral("SELECT N FROM T WHERE A = ?1"),
                         {QStringLiteral("x' OR '1'='1")}, &r));
    EXPECT_TRUE(r.rows.isEmpty());
    ASSERT_TRUE(
        db.query(QStringLiteral("SELECT N FROM T WHERE A = ?1"), {QStringLiteral("it's")}, &r));
    EXPECT_EQ(r.rows.size(), 1);
    ASSERT_TRUE(db.query(QStringLiteral("SELECT A FROM T WHERE N >= ?1 ORDER BY N"), {2}, &r));
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_TRUE(r.rows[1][0].isNull());

    QString error;
    EXPECT_FALSE(db.query(QStringLiteral("SELECT Missing FROM T"), {}, &r, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(CatalogDb::quoteIdentifier(QStringLiteral("a\"b c")), QStringLiteral("\"a\"\"b c\""));

    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.query(QStringLiteral("SELECT 1"), {}, &r, &error));
}

TEST_F(CatalogDbTest, RefusesFilesThatAreNoDatabase)
{
    testsupport::writeFile(path(QStringLiteral("a.mdb")), QByteArray(100, 'a'));
    testsupport::writeFile(path(QStringLiteral("b.db")),
                           QByteArray("SQLite format 3\0", 16) + QByteArray(300, '\x7f'));
    for (const char* name : {"a.mdb", "b.db", "missing.mdb"}) {
        CatalogDb db;
        QString error;
        EXPECT_FALSE(db.open(path(QString::fromUtf8(name)), &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
        EXPECT_FALSE(db.isOpen()) << name;
    }
}

TEST_F(CatalogDbTest, JetNumberColumnsCompareAsNumbers)
{
    // Jet's column type codes: 1 yes/no, 2 byte, 3 integer, 4 long, 5 currency, 6 single,
    // 7 double, 8 date, 9 binary, 10 text, 11 OLE object, 12 memo, 15 replication ID,
    // 16 decimal.
    const struct
    {
        int jetType;
        const char* type;
    } cases[] = {
        {1, "INTEGER"}, {2, "INTEGER"}, {3, "INTEGER"}, {4, "INTEGER"},  {5, "NUMERIC"},
        {6, "REAL"},    {7, "REAL"},    {8, "TEXT"},    {9, "BLOB"},     {10, "TEXT"},
        {11, "BLOB"},   {12, "TEXT"},   {15, "TEXT"},   {16, "NUMERIC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CatalogDb::jetColumnType(c.jetType), QString::fromUtf8(c.type)) << c.jetType;

    // Range columns of those types hold their values as numbers even when given as text, as a
    // Jet reader gives them: "10" is not below 2.
    const QString sql =
        QStringLiteral("CREATE TABLE R (Money %1, Dec %2, Single %3);"
                       "INSERT INTO R VALUES ('2.0000', '2', '2.0'), ('10.0000', '10', '10.0');")
            .arg(CatalogDb::jetColumnType(5), CatalogDb::jetColumnType(16),
                 CatalogDb::jetColumnType(6));
    const QString p = writeSqlite(QStringLiteral("числа.db"), sql.toUtf8().constData());
    CatalogDb db;
    ASSERT_TRUE(db.open(p));
    for (const char* column : {"Money", "Dec", "Single"}) {
        CatalogDb::Result r;
        ASSERT_TRUE(db.query(
            QStringLiteral("SELECT COUNT(*) FROM R WHERE %1 <= ?1").arg(QString::fromUtf8(column)),
            {2}, &r));
        EXPECT_EQ(r.rows[0][0], QVariant(qint64(1))) << column;
    }
}

// A Jet file whose table names an empty page map (a map row of length 0): libmdb keeps no map
// for it and would read through a null pointer while fetching rows. The file is refused, whether
// the table is one of the catalogue's or the system table on page 2 that lists them.
TEST_F(CatalogDbTest, RefusesAJetTableWithoutPageMap)
{
    const QString source = testsupport::dataFile("argdb/argdef-basic.mdb");
    MdbHandle* mdb = mdb_open(QFile::encodeName(source).constData(), MDB_NOFLAGS);
    ASSERT_NE(mdb, nullptr);
    ASSERT_TRUE(mdb_read_catalog(mdb, MDB_TABLE));
    qint64 rootPage = -1;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (QString::fromUtf8(entry->object_name) == QLatin1String("Root"))
            rootPage = qint64(entry->table_pg);
    }
    const qint64 pageSize = mdb->fmt->pg_size;
    const int mapAt = mdb->fmt->tab_usage_map_offset;
    const int rowCountAt = mdb->fmt->row_count_offset;
    mdb_close(mdb);
    ASSERT_GE(rootPage, 0);

    const struct
    {
        const char* table;
        qint64 page;
        const char* error;
    } cases[] = {
        {"Root", rootPage, "cannot read the table Root"},
        {"MSysObjects", 2, "cannot read the Jet database's catalogue"},
    };
    for (const auto& c : cases) {
        QByteArray bytes = testsupport::readFile(source);
        auto u16 = [&](qint64 at) {
            return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8;
        };
        auto set16 = [&](qint64 at, int value) {
            bytes[at] = char(value & 0xFF);
            bytes[at + 1] = char(value >> 8);
        };
        // Where the table's map row stands: its definition page names it by page and row. The
        // map is named as row 1 of its page, and row 1 made to begin where row 0 begins (rows
        // stand from the page's end downwards): a row of length 0.
        const qint64 defAt = c.page * pageSize + mapAt;
        const int mapPage = (u16(defAt) >> 8) | u16(defAt + 2) << 8;
        set16(defAt, (mapPage & 0xFF) << 8 | 1);
        set16(defAt + 2, mapPage >> 8);
        const qint64 rows = qint64(mapPage) * pageSize + rowCountAt + 2;
        ASSERT_GE(u16(rows - 2), 2) << c.table; // the page holds two rows at least
        set16(rows + 2, u16(rows) & 0x1FFF);
        const QString damaged = path(QStringLiteral("no-map-%1.mdb").arg(c.table));
        ASSERT_TRUE(testsupport::writeFile(damaged, bytes));

        CatalogDb db;
        QString error;
        EXPECT_FALSE(db.open(damaged, &error)) << c.table;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.table;
        EXPECT_FALSE(db.isOpen()) << c.table;
    }
}

// The decimal texts of Jet money and decimal values: whole numbers become integers, others
// doubles; numbers too large for an integer stay doubles (they were once converted to an integer
// first, which is undefined outside its range).
TEST(CatalogDbValues, JetDecimalTextsBecomeNumbers)
{
    const struct
    {
        const char* text;
        QVariant value;
    } cases[] = {
        {"10.0000", QVariant(qint64(10))},
        {" -2,5 ", QVariant(-2.5)},
        {"42", QVariant(qint64(42))},
        {"1.30266e+34", QVariant(1.30266e+34)},
        {"-9.5e18", QVariant(-9.5e18)},
        {"9000000000000000.0000", QVariant(9.0e15)},
        {"", QVariant()},
        {"abc", QVariant(QStringLiteral("abc"))},
    };
    for (const auto& c : cases) {
        const QVariant v = CatalogDb::jetDecimalValue(QByteArray(c.text));
        EXPECT_EQ(v.typeId(), c.value.typeId()) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}
