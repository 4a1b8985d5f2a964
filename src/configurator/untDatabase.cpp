/*
 * Wraps a CatalogDb catalogue for the configurator: Connect and Disconnect open and close it,
 * Query fills one buffered result and puts the row cursor back on the first record, and the field
 * readers look up a column of the current record by name without regard to case. Next only moves
 * m_row, so reading past the last record gives null values rather than a failure. Each failed
 * query or missing table goes through reportFailure, which keeps the reason in LastError, adds to
 * Failures and hands the error box and exit code 6 to the run context.
 */
#include "untDatabase.h"

#include "NumberText.h"
#include "untProcessCtrl.h"

namespace nodiconf {

TDataBase::TDataBase(CatalogDb* db, TProcessCtrl* processCtrl)
    : m_db(db), m_processCtrl(processCtrl)
{
}

TDataBase::~TDataBase()
{
    // Disconnect clears the buffered result as well, so no record outlives the closed catalogue.
    Disconnect();
}

bool TDataBase::Connect(const QString& path)
{
    LastError.clear();
    m_path = path;
    return m_db->open(path, &LastError);
}

bool TDataBase::Disconnect()
{
    // With the result dropped, RecordCount reads 0 and every field reads null after the close.
    m_result = {};
    m_row = 0;
    m_db->close();
    return true;
}

bool TDataBase::Connected() const
{
    return m_db->isOpen();
}

TProcessCtrl* TDataBase::RunContext() const
{
    return m_processCtrl;
}

void TDataBase::reportFailure(const QString& reason)
{
    LastError = reason;
    ++Failures;
    TProcessCtrl::ShowErrorBox(m_processCtrl, QStringLiteral("Ошибка чтения базы данных"));
    TProcessCtrl::SetExitCode(m_processCtrl, 6);
}

bool TDataBase::Query(const QString& statement, const QVariantList& params)
{
    // The cursor goes back to the first record before the statement runs, so even a failed query
    // leaves the cursor at row 0 of an empty result.
    m_row = 0;
    QString error;
    if (!m_db->query(statement, params, &m_result, &error)) {
        // Clearing the result here keeps RecordCount at 0 after a failure, whatever the catalogue
        // left in it.
        m_result = {};
        reportFailure(error);
        return false;
    }
    return true;
}

QVariant TDataBase::field(const QString& column) const
{
    // Out of range covers both an empty result and a cursor that Next has moved past the last
    // record; either gives a null QVariant.
    if (m_row < 0 || m_row >= m_result.rows.size())
        return {};
    const QVariantList& row = m_result.rows.at(m_row);
    // Columns are searched in order and the first whose name matches without regard to case wins,
    // so "ID" finds a column named "Id"; a record shorter than the column list gives null through
    // QVariantList::value.
    for (int c = 0; c < m_result.columns.size(); ++c) {
        if (m_result.columns.at(c).compare(column, Qt::CaseInsensitive) == 0)
            return row.value(c);
    }
    return {};
}

QString TDataBase::FieldText(const QString& column) const
{
    const QVariant v = field(column);
    // A null value becomes an empty string rather than the text of a null variant.
    return v.isNull() ? QString() : v.toString();
}

int TDataBase::FieldInteger(const QString& column) const
{
    return int(FieldInteger64(column));
}

qint64 TDataBase::FieldInteger64(const QString& column) const
{
    const QVariant v = field(column);
    // Text columns are parsed by NumberText with 0 as the fallback; other types go through
    // QVariant::toLongLong, which gives 0 for null.
    if (v.metaType().id() == QMetaType::QString)
        return NumberText::toInt64DefAnyHex(v.toString(), 0);
    return v.toLongLong();
}

bool TDataBase::FindTable(const QString& name, QString& table)
{
    // tableName maps the requested name to the catalogue's own spelling; an empty answer means
    // there is no such table.
    table = m_db->tableName(name);
    if (table.isEmpty()) {
        reportFailure(QStringLiteral("no table %1").arg(name));
        return false;
    }
    return true;
}

bool TDataBase::HasField(const QString& column, const QString& table)
{
    QString found;
    // A missing table has already been reported by FindTable, so false here is a failed read and
    // not merely an absent column.
    if (!FindTable(table, found))
        return false;
    const QStringList columns = m_db->columns(found);
    for (const QString& c : columns) {
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace nodiconf
