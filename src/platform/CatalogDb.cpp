/*
 * Loads a catalogue file, either a Jet/ACE database read through mdbtools or an SQLite file, in
 * full into an in-memory SQLite database, and answers queries on that copy. open runs the steps in
 * a fixed order: close the previous copy, tell the file's kind from its head, create the memory
 * database, register the FOLD and RUSSIAN collations, load the data, read the table and column
 * names, then add an index per column. Any failed step closes everything, so query then reports
 * that the catalogue is not open. Table lookups are case-insensitive through a map keyed by
 * case-folded names, and query keeps one prepared statement per SQL text until close.
 */
#include "CatalogDb.h"

#include <QChar>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <vector>

extern "C" {
#include <mdbtools.h>
}

namespace {

// One code point of UTF-8 text; a malformed byte stands for itself.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end)
{
    // The lead byte is consumed first, so a malformed sequence uses up only that byte and the next
    // call starts on the byte after it.
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start sequences of 1, 2 and 3 continuation bytes,
    // and the mask keeps their payload bits. For "ж", D0 B6 gives 0x10, then (0x10 << 6) | 0x36 =
    // 0x436.
    int more = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        more = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        more = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        more = 3;
        cp = c & 0x07;
    } else {
        return c;
    }
    // A sequence cut off by the end of the text yields its lead byte alone.
    if (end - p < more)
        return c;
    // Every continuation byte is checked before any is consumed, so a broken sequence does not
    // swallow the bytes after it.
    for (int i = 0; i < more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
    }
    for (int i = 0; i < more; ++i)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

char32_t fold(char32_t c)
{
    // ASCII takes a fast path, and every other code point goes through Qt's case folding.
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

// Two UTF-8 texts compared code point by code point, each taken through key first.
template <typename Key>
int compareCodePoints(int n1, const void* s1, int n2, const void* s2, Key key)
{
    // SQLite passes explicit lengths, and the texts need not end in a null byte.
    auto a = static_cast<const unsigned char*>(s1);
    auto b = static_cast<const unsigned char*>(s2);
    const unsigned char* aEnd = a + n1;
    const unsigned char* bEnd = b + n2;
    while (a < aEnd && b < bEnd) {
        const char32_t ca = key(nextCodePoint(a, aEnd));
        const char32_t cb = key(nextCodePoint(b, bEnd));
        // The order is that of the keyed code point numbers, not of any locale.
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter one sorts first: "abc" before "abcd".
    if (a < aEnd)
        return 1;
    if (b < bEnd)
        return -1;
    return 0;
}

// The collation FOLD: code points compared after case folding.
int foldCompare(void*, int n1, const void* s1, int n2, const void* s2)
{
    // "Дом" and "дом" compare equal.
    return compareCodePoints(n1, s1, n2, s2, fold);
}

// The collation RUSSIAN: as FOLD, but "ё" counts as "е" (the Russian alphabet's order, which
// the code points keep for every other letter); words that differ only there put "е" first.
int russianCompare(void* arg, int n1, const void* s1, int n2, const void* s2)
{
    // In the first pass ё is keyed as е, so "ёлка" sorts before "ель" because к is below ь. Only a
    // tie falls through to FOLD, where е (0435) is below ё (0451), so "еж" comes before "ёж" and
    // the two still differ.
    const int byAlphabet = compareCodePoints(n1, s1, n2, s2, [](char32_t c) {
        c = fold(c);
        return c == U'\u0451' ? U'\u0435' : c;
    });
    return byAlphabet != 0 ? byAlphabet : foldCompare(arg, n1, s1, n2, s2);
}

// Both the schema map's keys and the lookups use this, so tableName and columns ignore case.
QString foldedKey(const QString& name)
{
    return name.toCaseFolded();
}

enum class FileKind
{
    Unknown,
    Jet,
    Sqlite
};

// Only the first 32 bytes are read. A file that cannot be opened, or whose head matches neither
// engine, gives Unknown with an error text.
FileKind fileKind(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return FileKind::Unknown;
    }
    const QByteArray head = f.read(32);
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return FileKind::Sqlite;
    // A Jet or ACE database starts with a page header and the engine's name.
    if (head.size() >= 19 &&
        (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB"))
        return FileKind::Jet;
    if (error)
        *error = QStringLiteral("not a catalogue database");
    return FileKind::Unknown;
}

// The column affinity that SQLite gives a declared type.
bool comparesAsText(const QString& declaredType)
{
    // The INT test comes first, so "POINT" gives false, "VARCHAR(40)" gives true and "REAL" gives
    // false. An empty declared type and BLOB also give true.
    const QString t = declaredType.toUpper();
    if (t.contains(QLatin1String("INT")))
        return false;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("TEXT")) || t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return true;
    return false;
}

// These deleters let unique_ptr release the mdb handle and the table definitions on every early
// return in loadJet.
struct MdbCloser
{
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableDefFree
{
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

// libmdb walks a table's page map while fetching its rows without checking it: a map it could
// not read (none, or shorter than its head of a type byte and a page number) would be read
// through a null or short pointer.
bool hasPageMap(const MdbTableDef& table)
{
    return table.usage_map && table.map_sz >= 5;
}

// The system table on page 2 that lists the database's objects: libmdb reads its rows to build
// the catalogue, with no check of its page map either.
bool systemTableReadable(MdbHandle* mdb)
{
    // The entry is filled in by hand because the catalogue that would normally supply it has not
    // been read yet. snprintf cuts the name to the buffer and ends it with a null byte.
    MdbCatalogEntry entry{};
    entry.mdb = mdb;
    entry.object_type = MDB_TABLE;
    entry.table_pg = 2;
    std::snprintf(entry.object_name, sizeof entry.object_name, "%s", "MSysObjects");
    std::unique_ptr<MdbTableDef, TableDefFree> table(mdb_read_table(&entry));
    return table && hasPageMap(*table);
}

} // namespace

CatalogDb::CatalogDb() = default;

QVariant CatalogDb::jetDecimalValue(const QByteArray& raw)
{
    // Written as decimal text, whole numbers with trailing zeros ("10.0000"): whole values are
    // stored as integers, others as doubles, so both compare as numbers. The range is checked
    // before a double is made an integer: outside it the conversion is undefined.
    const QByteArray text = raw.trimmed().replace(',', '.');
    // Blank or whitespace-only text becomes NULL.
    if (text.isEmpty())
        return QVariant();
    // "42" ends here as an integer. "10.0000" fails this parse because of its dot and goes on to
    // the double parse.
    bool isInteger = false;
    const qint64 i = text.toLongLong(&isInteger);
    if (isInteger)
        return QVariant(i);
    bool isNumber = false;
    const double v = text.toDouble(&isNumber);
    // Text that is no number is kept as the original, untrimmed raw text.
    if (!isNumber)
        return QVariant(QString::fromUtf8(raw));
    // 9.0e15 stays below 2^53, where a double holds every integer exactly. So "10.0000" gives the
    // integer 10 and "12,5" gives the double 12.5.
    if (std::abs(v) < 9.0e15 && v == double(qint64(v)))
        return QVariant(qint64(v));
    return QVariant(v);
}

// The declared type sets the SQLite column's affinity. Every Jet type not listed becomes TEXT.
QString CatalogDb::jetColumnType(int jetType)
{
    switch (jetType) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return QStringLiteral("INTEGER");
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return QStringLiteral("REAL");
    case MDB_MONEY:
    case MDB_NUMERIC:
        return QStringLiteral("NUMERIC");
    case MDB_OLE:
    case MDB_BINARY:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

CatalogDb::~CatalogDb()
{
    close();
}

// my"t becomes "my""t", so any table or column name can appear in generated SQL.
QString CatalogDb::quoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool CatalogDb::exec(const QByteArray& sql, QString* error)
{
    char* msg = nullptr;
    // The message is allocated by SQLite and must be released with sqlite3_free, which accepts
    // null.
    if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(msg ? msg : "statement failed");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool CatalogDb::open(const QString& path, QString* error)
{
    // Reopening first drops the previous copy and its cached statements.
    close();
    const FileKind kind = fileKind(path, error);
    if (kind == FileKind::Unknown)
        return false;
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot create the in-memory database");
        close();
        return false;
    }
    // The collations must exist before addIndexes creates COLLATE FOLD indexes and before any
    // query names them.
    sqlite3_create_collation_v2(m_db, "FOLD", SQLITE_UTF8, nullptr, foldCompare, nullptr);
    sqlite3_create_collation_v2(m_db, "RUSSIAN", SQLITE_UTF8, nullptr, russianCompare, nullptr);
    const bool loaded = kind == FileKind::Jet ? loadJet(path, error) : loadSqlite(path, error);
    // The short-circuit skips the later steps after a failure, and close leaves m_db null.
    if (!loaded || !readSchema(error) || !addIndexes(error)) {
        close();
        return false;
    }
    return true;
}

void CatalogDb::close()
{
    // Cached statements are finalized before the connection closes.
    for (sqlite3_stmt* s : std::as_const(m_statements))
        sqlite3_finalize(s);
    m_statements.clear();
    m_tables.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

bool CatalogDb::loadJet(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    // The handle is closed on every return, so the Jet file is not kept open after loading.
    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(native.constData(), MDB_NOFLAGS));
    if (!mdb) {
        if (error)
            *error = QStringLiteral("cannot read the Jet database");
        return false;
    }
    // Booleans are formatted as numbers, so the integer branch below can parse them.
    mdb_set_boolean_fmt_numbers(mdb.get());
    // The system table is checked first because mdb_read_catalog reads it unchecked, and the
    // short-circuit reads the catalogue only once that check has passed.
    if (!systemTableReadable(mdb.get()) || !mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        if (error)
            *error = QStringLiteral("cannot read the Jet database's catalogue");
        return false;
    }
    // All tables load in one transaction. A failure returns without COMMIT, and open then closes
    // the whole memory database, so no partial load remains.
    if (!exec("BEGIN", error))
        return false;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // Only user tables are copied, and system objects are skipped.
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        std::unique_ptr<MdbTableDef, TableDefFree> table(mdb_read_table(entry));
        // One unreadable table fails the whole load.
        if (!table || !mdb_read_columns(table.get()) || !hasPageMap(*table)) {
            if (error)
                *error = QStringLiteral("cannot read the table %1")
                             .arg(QString::fromUtf8(entry->object_name));
            return false;
        }
        const unsigned int n = table->num_cols;
        // Each column is bound to its own zeroed buffer of bind_size + 1 bytes. Each fetch writes
        // the value there with its length in lengths, and the code reads it as text, except for
        // binary columns.
        std::vector<std::vector<char>> buffers(n, std::vector<char>(mdb->bind_size + 1, 0));
        std::vector<int> lengths(n, 0);
        std::vector<int> types(n, 0);
        QStringList defs;
        QStringList marks;
        for (unsigned int c = 0; c < n; ++c) {
            auto col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            types[c] = col->col_type;
            defs << quoteIdentifier(QString::fromUtf8(col->name)) + QLatin1Char(' ') +
                        jetColumnType(col->col_type);
            marks << QStringLiteral("?%1").arg(c + 1);
            // mdb column numbers and the ?N placeholders both count from 1.
            mdb_bind_column(table.get(), int(c + 1), buffers[c].data(), &lengths[c]);
        }
        const QString name = QString::fromUtf8(entry->object_name);
        if (!exec(QStringLiteral("CREATE TABLE %1 (%2)")
                      .arg(quoteIdentifier(name), defs.join(QLatin1String(", ")))
                      .toUtf8(),
                  error))
            return false;
        // One insert is prepared per table and reset for each row.
        sqlite3_stmt* insert = nullptr;
        const QByteArray insertSql = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                         .arg(quoteIdentifier(name), marks.join(QLatin1String(",")))
                                         .toUtf8();
        if (sqlite3_prepare_v2(m_db, insertSql.constData(), -1, &insert, nullptr) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        mdb_rewind_table(table.get());
        bool ok = true;
        // Rows stop at the first failed insert, and the statement is still finalized before
        // returning.
        while (ok && mdb_fetch_row(table.get())) {
            sqlite3_reset(insert);
            for (unsigned int c = 0; c < n; ++c) {
                // The length is clamped to 0..bind_size, so a negative or oversized length never
                // reads past the buffer.
                const int len = std::max(0, std::min(lengths[c], int(mdb->bind_size)));
                const char* data = buffers[c].data();
                const int param = int(c + 1);
                switch (types[c]) {
                case MDB_BOOL:
                case MDB_BYTE:
                case MDB_INT:
                case MDB_LONGINT: {
                    // An empty value becomes NULL. Text that does not parse as an integer is
                    // stored as fetched.
                    if (len == 0) {
                        sqlite3_bind_null(insert, param);
                        break;
                    }
                    bool isNumber = false;
                    const qint64 v = QByteArray(data, len).toLongLong(&isNumber);
                    if (isNumber)
                        sqlite3_bind_int64(insert, param, v);
                    else
                        sqlite3_bind_text(insert, param, data, len, SQLITE_TRANSIENT);
                    break;
                }
                case MDB_FLOAT:
                case MDB_DOUBLE: {
                    bool isNumber = false;
                    const double v = QByteArray(data, len).toDouble(&isNumber);
                    // An empty value becomes NULL even though the parse has already run.
                    if (len == 0)
                        sqlite3_bind_null(insert, param);
                    else if (isNumber)
                        sqlite3_bind_double(insert, param, v);
                    else
                        sqlite3_bind_text(insert, param, data, len, SQLITE_TRANSIENT);
                    break;
                }
                case MDB_MONEY:
                case MDB_NUMERIC: {
                    // jetDecimalValue gives NULL, an integer, a double or the raw text, and each
                    // is bound as such.
                    const QVariant v = jetDecimalValue(QByteArray(data, len));
                    if (v.isNull())
                        sqlite3_bind_null(insert, param);
                    else if (v.typeId() == QMetaType::LongLong)
                        sqlite3_bind_int64(insert, param, v.toLongLong());
                    else if (v.typeId() == QMetaType::Double)
                        sqlite3_bind_double(insert, param, v.toDouble());
                    else
                        sqlite3_bind_text(insert, param, data, len, SQLITE_TRANSIENT);
                    break;
                }
                case MDB_OLE:
                case MDB_BINARY:
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the next fetch
                    // overwrites the buffers.
                    sqlite3_bind_blob(insert, param, data, len, SQLITE_TRANSIENT);
                    break;
                default:
                    sqlite3_bind_text(insert, param, data, len, SQLITE_TRANSIENT);
                    break;
                }
            }
            if (sqlite3_step(insert) != SQLITE_DONE) {
                if (error)
                    *error = QString::fromUtf8(sqlite3_errmsg(m_db));
                ok = false;
            }
        }
        sqlite3_finalize(insert);
        if (!ok)
            return false;
    }
    // The commit runs only after every table has loaded.
    return exec("COMMIT", error);
}

bool CatalogDb::loadSqlite(const QString& path, QString* error)
{
    sqlite3* source = nullptr;
    const QByteArray native = QFile::encodeName(path);
    if (sqlite3_open_v2(native.constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(source ? sqlite3_errmsg(source) : "cannot open the file");
        // A failed open can still leave a handle that needs closing, and sqlite3_close accepts
        // null.
        sqlite3_close(source);
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(m_db, "main", source, "main");
    int rc = SQLITE_ERROR;
    if (backup) {
        // A step of -1 copies all pages at once, and SQLITE_DONE means the copy is complete.
        rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok && error)
        *error = QString::fromUtf8(sqlite3_errmsg(backup ? m_db : source));
    // The source is closed on both paths after its error text has been taken.
    sqlite3_close(source);
    return ok;
}

bool CatalogDb::readSchema(QString* error)
{
    m_tables.clear();
    Result names;
    // The backslash escape makes "_" literal, so only the internal sqlite_ tables are left out.
    if (!query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                              "LIKE 'sqlite\\_%' ESCAPE '\\'"),
               {}, &names, error))
        return false;
    for (const QVariantList& row : std::as_const(names.rows)) {
        Table t;
        t.name = row.value(0).toString();
        Result cols;
        if (!query(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"), {t.name}, &cols,
                   error))
            return false;
        for (const QVariantList& c : std::as_const(cols.rows)) {
            t.columns << c.value(0).toString();
            t.types << c.value(1).toString();
        }
        // Two tables whose names differ only in case share one key, so the later one replaces the
        // earlier.
        m_tables.insert(foldedKey(t.name), t);
    }
    return true;
}

bool CatalogDb::addIndexes(QString*)
{
    // Lookups by name or number then find their rows through an index. A table that cannot take
    // an index (a virtual table) is still read, only without one.
    int n = 0;
    // Index names are numbered catalog_lookup_1, _2 and so on across all tables, so they never
    // clash. Failures are ignored because exec gets no error pointer, and the result is always
    // true.
    for (const Table& t : std::as_const(m_tables)) {
        for (int c = 0; c < t.columns.size(); ++c) {
            const QString sql =
                QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3%4)")
                    .arg(quoteIdentifier(QStringLiteral("catalog_lookup_%1").arg(++n)),
                         quoteIdentifier(t.name), quoteIdentifier(t.columns.at(c)),
                         comparesAsText(t.types.value(c)) ? QLatin1String(" COLLATE FOLD")
                                                          : QLatin1String(""));
            exec(sql.toUtf8(), nullptr);
        }
    }
    return true;
}

QString CatalogDb::tableName(const QString& name) const
{
    // The lookup ignores case and gives the stored spelling, for example "DEVICES" gives
    // "Devices". An unknown name gives "".
    const auto it = m_tables.constFind(foldedKey(name));
    return it == m_tables.cend() ? QString() : it->name;
}

QStringList CatalogDb::columns(const QString& table) const
{
    const auto it = m_tables.constFind(foldedKey(table));
    return it == m_tables.cend() ? QStringList() : it->columns;
}

bool CatalogDb::query(const QString& sql, const QVariantList& params, Result* result,
                      QString* error)
{
    // The result is cleared first, so it is empty after any failure.
    if (result)
        *result = Result{};
    if (!m_db) {
        if (error)
            *error = QStringLiteral("the catalogue is not open");
        return false;
    }
    // Statements are cached by their exact text, so the same query written with different spacing
    // is prepared separately.
    sqlite3_stmt* stmt = m_statements.value(sql, nullptr);
    if (!stmt) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(stmt);
            return false;
        }
        m_statements.insert(sql, stmt);
    }
    // Reset and cleared bindings keep an earlier call's parameters out of this one. A parameter
    // that is not supplied binds as NULL.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int p = i + 1;
        // Bool binds as 0 or 1. Any other type not listed, such as QString, QByteArray or a date,
        // binds as the text of its toString().
        switch (v.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            sqlite3_bind_null(stmt, p);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
            sqlite3_bind_int64(stmt, p, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(stmt, p, v.toDouble());
            break;
        default: {
            const QByteArray s = v.toString().toUtf8();
            sqlite3_bind_text(stmt, p, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    Result r;
    const int n = sqlite3_column_count(stmt);
    for (int c = 0; c < n; ++c)
        r.columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            // Values follow each cell's storage class, not the declared type, so one column can
            // yield different types from row to row.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row << QVariant(qint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_NULL:
                row << QVariant();
                break;
            case SQLITE_BLOB:
                row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                           sqlite3_column_bytes(stmt, c)));
                break;
            default:
                // column_text is called before column_bytes, the order in which the byte count
                // matches the returned text.
                row << QVariant(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                      sqlite3_column_bytes(stmt, c)));
                break;
            }
        }
        r.rows << row;
    }
    // Any end other than SQLITE_DONE is an error, and the rows collected so far are discarded.
    const bool ok = rc == SQLITE_DONE;
    if (!ok && error)
        *error = QString::fromUtf8(sqlite3_errmsg(m_db));
    // A reset after stepping releases the statement's read state while it stays in the cache.
    sqlite3_reset(stmt);
    if (ok && result)
        *result = std::move(r);
    return ok;
}
