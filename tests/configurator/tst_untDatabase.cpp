// The arguments database: reading the Jet catalogues, stepping through records, and failed reads.

#include "CatalogFixtures.h"
#include "Prompts.h"
#include "TestSupport.h"

using namespace nodiconf;

using catalogfixtures::jet;
using catalogfixtures::OpenCatalogue;

namespace {

// The records of a statement as "a,b;c,d" texts.
QString records(TDataBase& db, const QStringList& columns)
{
    // Reads the current record before calling Next, so it expects the statement to stand on its
    // first record right after Query, and it walks exactly RecordCount records.
    QStringList rows;
    for (int i = 0; i < db.RecordCount(); ++i) {
        if (i > 0)
            db.Next();
        QStringList fields;
        for (const QString& c : columns)
            fields << db.FieldText(c);
        rows << fields.join(QLatin1Char(','));
    }
    // Fields are joined by commas and records by semicolons, so the records {001,Пожар} and
    // {002,Неисправность} give "001,Пожар;002,Неисправность".
    return rows.join(QLatin1Char(';'));
}

} // namespace

TEST(TDataBaseTest, ReadsTheJetCataloguesWhole)
{
    // Each case gives a catalogue file, the number of rows expected in Root, and whether that file
    // has the permission and sorting columns.
    const struct
    {
        const char* file;
        int rootRows;
        bool permission;
    } cases[] = {
        {"argdef-basic.mdb", 7, false},
        {"argdef-permission.mdb", 7, true},
        {"argdef-faults.mdb", 12, false},
    };
    for (const auto& c : cases) {
        OpenCatalogue cat(jet(QString::fromUtf8(c.file)));
        TDataBase& db = *cat.access;
        // HasField takes the column first and the table second. The permission column in root and
        // Sorting in StLoop follow the same flag.
        EXPECT_EQ(db.HasField(QStringLiteral("permission"), QStringLiteral("root")), c.permission)
            << c.file;
        EXPECT_EQ(db.HasField(QStringLiteral("Sorting"), QStringLiteral("StLoop")), c.permission)
            << c.file;
        EXPECT_TRUE(db.HasField(QStringLiteral("StatesTable"), QStringLiteral("Root")));
        // ORDER BY ID fixes the row order, so the three Next calls below always land on the fourth
        // record.
        ASSERT_TRUE(db.Query(QStringLiteral("SELECT * FROM Root ORDER BY ID")));
        EXPECT_EQ(db.RecordCount(), c.rootRows) << c.file;
        for (int i = 0; i < 3; ++i)
            db.Next();
        EXPECT_EQ(db.FieldText(QStringLiteral("Denotation")), QStringLiteral("Извещатель[,]"));
        EXPECT_EQ(db.FieldText(QStringLiteral("description")),
                  QStringLiteral("Адресный извещатель: шлейф, адрес"));
        EXPECT_EQ(db.FieldInteger(QStringLiteral("AddrMax")), 127);
        EXPECT_EQ(db.FieldText(QStringLiteral("AddrMax")), QStringLiteral("127"));
        // A column the statement lacks reads as 0 rather than failing the test.
        EXPECT_EQ(db.FieldInteger(QStringLiteral("NoSuchColumn")), 0);

        ASSERT_TRUE(db.Query(QStringLiteral("SELECT * FROM StDetector ORDER BY ID")));
        // Permission and Sorting are asked for only where the flag says the catalogue has them.
        const QStringList cols = c.permission
                                     ? QStringList{"ID", "Denotation", "Permission", "Sorting"}
                                     : QStringList{"ID", "Denotation"};
        // The expected order is the ID order, so 00A comes before 801 even though its Sorting
        // value is 5.
        EXPECT_EQ(records(db, cols),
                  QString::fromUtf8(c.permission
                                        ? "001,Пожар,1,1;002,Неисправность,1,2;003,Внимание,1,3;"
                                          "00A,Отключен,0,5;801,Запыленность,1,4"
                                        : "001,Пожар;002,Неисправность;003,Внимание;00A,Отключен;"
                                          "801,Запыленность"))
            << c.file;
    }
}

TEST(TDataBaseTest, AFailedStatementIsAFailedRead)
{
    // The scripted prompts are installed for this scope, so the read error's message is recorded
    // and checked below.
    ScriptedPrompts prompts;
    ScopedPrompts scoped(&prompts);
    OpenCatalogue cat(jet(QStringLiteral("argdef-basic.mdb")));
    TDataBase& db = *cat.access;
    ASSERT_TRUE(db.Query(QStringLiteral("SELECT Denotation FROM Root")));
    EXPECT_FALSE(db.Query(QStringLiteral("SELECT Nothing FROM Root")));
    // A failed Query also drops the records of the statement that succeeded before it.
    EXPECT_EQ(db.RecordCount(), 0) << "no records of the statement before";
    EXPECT_FALSE(db.LastError.isEmpty());
    EXPECT_EQ(prompts.texts(QStringLiteral("error")),
              QStringList{Prompts::errorText(QStringLiteral("Ошибка чтения базы данных"))});
    // The failed read sets the fixture's exit code to 6.
    EXPECT_EQ(cat.exitCode, 6);

    // A missing table is one too, also when only its columns are asked for.
    cat.exitCode = 0;
    QString table;
    // The exit code was reset just above, so a 6 here can only come from this HasField call on a
    // missing table.
    EXPECT_FALSE(db.HasField(QStringLiteral("ID"), QStringLiteral("StMissing")));
    EXPECT_EQ(cat.exitCode, 6);
    // FindTable matches the name regardless of case and returns the spelling stored in the
    // catalogue.
    EXPECT_TRUE(db.FindTable(QStringLiteral("stdetector"), table));
    EXPECT_EQ(table, QStringLiteral("StDetector"));

    // After a disconnect every statement fails.
    EXPECT_TRUE(db.Disconnect());
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(db.Query(QStringLiteral("SELECT 1")));
}

TEST(TDataBaseTest, ConnectFailsQuietlyOnFilesThatAreNoCatalogue)
{
    QTemporaryDir tmp;
    const QString text = tmp.filePath(QStringLiteral("текст.mdb"));
    testsupport::writeFile(text, "Standard Jet DB, but not really");
    // The head of a Jet file and nothing after it.
    const QString truncated = tmp.filePath(QStringLiteral("обрезан.mdb"));
    // The length 20 keeps the embedded zero bytes, which a plain string literal would cut off at
    // the first one.
    testsupport::writeFile(truncated,
                           QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(200, '\0'));
    const QString empty = tmp.filePath(QStringLiteral("пусто.mdb"));
    testsupport::writeFile(empty, QByteArray());
    ScriptedPrompts prompts;
    ScopedPrompts scoped(&prompts);
    // The loop covers plain text, a bare Jet header, an empty file and a path that does not exist.
    for (const QString& p : {text, truncated, empty, tmp.filePath(QStringLiteral("нет.mdb"))}) {
        CatalogDb db;
        TDataBase access(&db, nullptr);
        EXPECT_FALSE(access.Connect(p)) << p.toStdString();
        EXPECT_FALSE(access.LastError.isEmpty());
        EXPECT_FALSE(access.Connected());
    }
    // Unlike a failed statement, a failed Connect shows no prompt at all.
    EXPECT_TRUE(prompts.records.isEmpty());
}
