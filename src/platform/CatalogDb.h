#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// A read-only catalogue database held in memory. A Jet 4 (Access 2000) file is read table by table
// into an in-memory SQLite database; a file that is already SQLite is copied into one. Statements
// run on the copy, so the file is read once per open and is never locked or changed.
//
// Text compares without regard to letter case, Cyrillic included, with the collation FOLD
// (QChar's case folding, one character at a time); statements ask for it where they need it
// ("Name = ?1 COLLATE FOLD"). Lists shown to the user are ordered with the collation RUSSIAN,
// which also ignores case and puts "Ё" with "Е" ("ORDER BY Name COLLATE RUSSIAN"). Every column of
// the copy has an index in the collation its values compare in, so such lookups do not scan the
// table.
class CatalogDb
{
public:
    // The rows of one statement: column names as the statement gives them, values as integers
    // (qint64), doubles, texts or null.
    struct Result
    {
        QStringList columns;
        QList<QVariantList> rows;
    };

    CatalogDb();
    ~CatalogDb();
    CatalogDb(const CatalogDb&) = delete;
    CatalogDb& operator=(const CatalogDb&) = delete;

    // Reads the file into memory. False with an error text when it is neither a Jet nor a SQLite
    // database or cannot be read; the object is then closed.
    bool open(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // The table's name as the catalogue spells it, found without regard to case; "" when the
    // catalogue has no such table.
    QString tableName(const QString& name) const;
    // The columns of a table (its name as tableName() gives it), in order; empty when none.
    QStringList columns(const QString& table) const;

    // Runs one statement with its parameters bound in order (?1, ?2, ...). Values are bound as
    // integers (integral QVariants), doubles, texts, or null. False with the engine's error text.
    bool query(const QString& sql, const QVariantList& params, Result* result,
               QString* error = nullptr);

    // A name quoted as an SQL identifier ("a""b").
    static QString quoteIdentifier(const QString& name);
    // The column type a Jet column of that type code gets in the copy: every number type
    // (yes/no, byte, integer, long, currency, decimal, single, double) a numeric one, so that
    // ranges compare as numbers; binary data BLOB; anything else TEXT.
    static QString jetColumnType(int jetType);
    // The value that the decimal text of a Jet money or decimal value ("10.0000", "-2,5") gets in
    // the copy: a whole number within 9e15 an integer (qint64), another number a double, an
    // empty text null, anything else the text itself.
    static QVariant jetDecimalValue(const QByteArray& text);

private:
    bool loadJet(const QString& path, QString* error);
    bool loadSqlite(const QString& path, QString* error);
    bool readSchema(QString* error);
    bool addIndexes(QString* error);
    bool exec(const QByteArray& sql, QString* error);

    sqlite3* m_db = nullptr;
    // Table name folded -> (name as spelt, columns).
    struct Table
    {
        QString name;
        QStringList columns;
        QStringList types;
    };
    QHash<QString, Table> m_tables;
    // Prepared statements by their text, kept while the database is open.
    QHash<QString, sqlite3_stmt*> m_statements;
};
