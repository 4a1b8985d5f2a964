#pragma once

#include "CatalogDb.h"

#include <QString>
#include <QVariantList>

class TProcessCtrl;

namespace nodiconf {

// The arguments database as the configurator reads it: opens and closes the catalogue, runs one
// statement at a time and steps through its records. Names from users and from the catalogue are
// never pasted into statements: values are bound as parameters, and a table named by the
// catalogue is used only once FindTable has found it, quoted as an identifier.
//
// A failed read wants the box "Ошибка чтения базы данных" (through the run context, which shows
// none in a batch run) and sets exit code 6 in every run.
class TDataBase
{
public:
    // The catalogue is not owned; it stays valid as long as this object. The run context (not
    // owned; none: no box and no exit code) gets the box and keeps the exit code.
    TDataBase(CatalogDb* db, TProcessCtrl* processCtrl);
    ~TDataBase();
    TDataBase(const TDataBase&) = delete;
    TDataBase& operator=(const TDataBase&) = delete;

    // Reads the catalogue file; false (reporting nothing) when it cannot be read, with the reason
    // in LastError.
    bool Connect(const QString& path);
    bool Disconnect();
    bool Connected() const;

    // Runs a statement with its parameters (?1, ?2, ...). On failure: the database error, false,
    // and no records.
    bool Query(const QString& statement, const QVariantList& params = {});
    int RecordCount() const { return int(m_result.rows.size()); }
    // Steps to the next record.
    void Next() { ++m_row; }
    // The current record's column as text (integers in decimal, null as "") or as an integer
    // (0 for null or a text that is no number; FieldInteger keeps the low 32 bits of it).
    QString FieldText(const QString& column) const;
    int FieldInteger(const QString& column) const;
    qint64 FieldInteger64(const QString& column) const;

    // The catalogue file read, as given to Connect.
    QString Path() const { return m_path; }
    // The run context its failures are reported in; none when none was given.
    TProcessCtrl* RunContext() const;

    // The catalogue's spelling of a table name, found without regard to case. A table that is
    // not there is a failed read (reported as above).
    bool FindTable(const QString& name, QString& table);
    // Whether a table has the column; a table that is not there is a failed read.
    bool HasField(const QString& column, const QString& table);

    // The reason of the last failure, for logs and tests.
    QString LastError;
    // How many reads have failed since the catalogue was opened: a caller that must tell a
    // failed read from an empty answer compares it before and after.
    int Failures = 0;

private:
    void reportFailure(const QString& reason);
    QVariant field(const QString& column) const;

    CatalogDb* m_db;
    TProcessCtrl* m_processCtrl;
    QString m_path;
    CatalogDb::Result m_result;
    int m_row = 0;
};

} // namespace nodiconf
