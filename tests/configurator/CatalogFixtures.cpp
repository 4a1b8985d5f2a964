/*
 * Builds argument catalogues for the configurator tests: paths to the Jet files in the test data,
 * SQL text rebuilding the basic catalogue, a writer that runs such text into a fresh SQLite file,
 * and a fixture that connects to a catalogue for lookups. OpenCatalogue's TDataBase and
 * FormulaCatalogue share its ctrl and db, so the run mode and exit code a test reads are the ones
 * the connection used.
 */
#include "CatalogFixtures.h"
#include "RunBoxes.h"

#include "TestSupport.h"

#include <QFile>
#include <sqlite3.h>

using namespace nodiconf;

namespace catalogfixtures {

QString jet(const QString& name)
{
    return testsupport::dataFile(QStringLiteral("argdb/") + name);
}

QString basicSql(bool permission)
{
    // p adds the two columns to every CREATE TABLE, and perm adds matching values to every row.
    // Both columns appear or neither does, so the column counts always agree.
    const QString p = permission ? QStringLiteral(", Permission INTEGER, Sorting INTEGER") : "";
    auto perm = [permission](int allowed, int sorting) {
        return permission ? QStringLiteral(", %1, %2").arg(allowed).arg(sorting) : QString();
    };
    QString sql;
    sql += QStringLiteral("CREATE TABLE Root (ID INTEGER, Denotation TEXT, Description TEXT, "
                          "TypeNum INTEGER, BusMin INTEGER, BusMax INTEGER, AddrMin INTEGER, "
                          "AddrMax INTEGER, StatesTable TEXT%1);\n")
               .arg(p);
    const struct
    {
        const char* denotation;
        int type, busMin, busMax, addrMin, addrMax;
        const char* states;
        int allowed, sorting;
    } root[] = {
        {"X", 16, 0, 0, 0, 0, "StX", 1, 5},
        {"Y", 17, 0, 0, 0, 0, "StY", 1, 4},
        {"Z", 18, 0, 0, 0, 0, "StY", 1, 3},
        {"Извещатель[,]", 1, 1, 2, 1, 127, "StDetector", 1, 1},
        {"Шлейф[]", 2, 1, 2, 0, 0, "StLoop", 1, 2},
        {"Зона[]", 3, 0, 0, 1, 255, "StZone", 1, 6},
        {"Блок[]", 4, 2, 2, 1, 127, "StLoop", 0, 7},
    };
    // IDs count from 1 in array order. "X" gets 1 and "Блок[]" gets 7.
    int id = 0;
    for (const auto& r : root) {
        sql += QStringLiteral("INSERT INTO Root VALUES (%1, '%2', 'описание', %3, %4, %5, %6, "
                              "%7, '%8'%9);\n")
                   .arg(++id)
                   .arg(QString::fromUtf8(r.denotation))
                   .arg(r.type)
                   .arg(r.busMin)
                   .arg(r.busMax)
                   .arg(r.addrMin)
                   .arg(r.addrMax)
                   .arg(QString::fromUtf8(r.states), perm(r.allowed, r.sorting));
    }
    const struct
    {
        const char* table;
        const char* id;
        const char* denotation;
        int allowed;
    } states[] = {
        {"StX", "801", "a", 1},
        {"StX", "802", "Уровень", 1},
        {"StY", "001", "b", 1},
        {"StY", "002", "c", 1},
        {"StDetector", "001", "Пожар", 1},
        {"StDetector", "002", "Неисправность", 1},
        {"StDetector", "003", "Внимание", 1},
        {"StDetector", "801", "Запыленность", 1},
        {"StDetector", "00A", "Отключен", 0},
        {"StLoop", "001", "Обрыв", 1},
        {"StLoop", "002", "КЗ", 1},
        {"StZone", "001", "Пожар", 1},
        {"StZone", "002", "Норма", 1},
    };
    // A table is created whenever the name differs from the previous row's, so rows of one table
    // must stay adjacent. A name that came back later would be created twice and the SQL would
    // fail. Sorting restarts per table, so StDetector's "00A" gets 5.
    QString lastTable;
    int sorting = 0;
    for (const auto& s : states) {
        const QString table = QString::fromUtf8(s.table);
        if (table != lastTable) {
            sql += QStringLiteral("CREATE TABLE %1 (ID TEXT, Denotation TEXT, Description "
                                  "TEXT%2);\n")
                       .arg(table, p);
            lastTable = table;
            sorting = 0;
        }
        sql += QStringLiteral("INSERT INTO %1 VALUES ('%2', '%3', 'описание'%4);\n")
                   .arg(table, QString::fromUtf8(s.id), QString::fromUtf8(s.denotation),
                        perm(s.allowed, ++sorting));
    }
    return sql;
}

bool writeSqlite(const QString& path, const QString& sql)
{
    // Removing the file first means the statements always meet an empty database, not the tables
    // of an earlier call.
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot create " << path.toStdString();
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here too.
        sqlite3_close(db);
        return false;
    }
    char* msg = nullptr;
    // The whole script runs in one transaction. An error stops sqlite3_exec before COMMIT, and
    // closing the database then leaves none of the statements in the file.
    const QByteArray all = "PRAGMA synchronous = OFF; BEGIN;\n" + sql.toUtf8() + "\nCOMMIT;";
    const bool ok = sqlite3_exec(db, all.constData(), nullptr, nullptr, &msg) == SQLITE_OK;
    if (!ok)
        ADD_FAILURE() << "catalogue SQL failed: " << (msg ? msg : "?");
    sqlite3_free(msg);
    sqlite3_close(db);
    return ok;
}

OpenCatalogue::OpenCatalogue(const QString& path, quint8 mode)
{
    // The run mode is set and the error boxes are hooked up before Connect. Anything Connect
    // reports through ctrl therefore already goes to the installed prompts under the given mode.
    ctrl.RunMode = mode;
    runboxes::show(ctrl);
    access = std::make_unique<TDataBase>(&db, &ctrl);
    connected = access->Connect(path);
    EXPECT_TRUE(connected) << path.toStdString() << ": " << access->LastError.toStdString();
    // This is also built when Connect failed, because EXPECT_TRUE only records the failure and
    // does not stop the constructor.
    lookups = std::make_unique<FormulaCatalogue>(access.get());
}

} // namespace catalogfixtures
