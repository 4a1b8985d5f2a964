/*
 * Implements the catalogue lookups over one TDataBase connection. Each lookup first gets the
 * table's spelling and whether it has a Permission column through table(), which caches the
 * answer, then runs one parameterised query and reads fields of the record that query left
 * current. For that reason a lookup's field reads come straight after its own query, with no other
 * query in between. Rows of "Root" pass rootBytes before any of their byte columns are used.
 * EncodeArgument chains FindArgument and FindStateId, and DecodeArgument chains FindObject and
 * FindStateDenotation, to turn "object.state" words into eight-hex-digit argument texts and back.
 */
#include "FormulaCatalogue.h"

#include "FormulaLanguage.h"
#include "NumberText.h"
#include "untDatabase.h"
#include "untProcessCtrl.h"

#include <QFileInfo>

namespace nodiconf {

namespace {

const QString kRoot = QStringLiteral("Root");
// Appended after the WHERE clause only for tables that have a Permission column, so that rows with
// Permission 0 never match.
const QString kPermitted = QStringLiteral(" AND Permission <> 0");

// The "$" prefix makes NumberText read s as hexadecimal, as the argument texts below are written
// ("1F" gives 31); text it cannot read gives 0.
int hexValue(const QString& s)
{
    return NumberText::toInt32Def(QLatin1String("$") + s, 0);
}

} // namespace

int FormulaCatalogue::Failures() const
{
    return m_db->Failures;
}

bool FormulaCatalogue::table(const QString& name, QString& found, bool& permission)
{
    // A hit is looked up by the name the caller asked for, so it costs no query. Only successful
    // finds are stored, so a missing table is searched for again on every call.
    const auto it = m_tables.constFind(name);
    if (it != m_tables.cend()) {
        found = it->name;
        permission = it->permission;
        return true;
    }
    if (!m_db->FindTable(name, found))
        return false;
    permission = m_db->HasField(QStringLiteral("Permission"), found);
    m_tables.insert(name, Table{found, permission});
    return true;
}

bool FormulaCatalogue::rootBytes(const QString& root, std::initializer_list<ByteColumn> columns)
{
    for (const ByteColumn& c : columns) {
        const QString column = QLatin1String(c.name);
        // Read as 64 bits so that a value such as 256 or -1 is seen whole before the narrowing to
        // int below.
        const qint64 value = m_db->FieldInteger64(column);
        if (value < 0 || value > 255) {
            // Its low 8 bits would reach the device: another type, loop or address than the
            // row names. The row is refused, and the journal says which one and why.
            if (m_quiet)
                return false;
            TProcessCtrl* ctrl = m_db->RunContext();
            TProcessCtrl::AddMessage(
                ctrl, 2,
                QStringLiteral("Строка каталога аргументов не принята: %1 = %2 вне 0-255")
                    .arg(column)
                    .arg(value),
                QFileInfo(m_db->Path()).fileName() + QStringLiteral(" \\ ") + root +
                    QStringLiteral(" \\ ") + m_db->FieldText(QStringLiteral("Denotation")));
            TProcessCtrl::ShowMessagesPanel(ctrl);
            // Columns listed before the refused one have already been written to their targets;
            // every caller discards them on false.
            return false;
        }
        *c.value = int(value);
    }
    return true;
}

bool FormulaCatalogue::FindArgument(const QString& objectName, Argument& argument)
{
    argument = Argument{};
    // ExtractNumbers works on a copy; the name it leaves is what is matched against Denotation,
    // and the numbers written in it go to bus and address.
    QString name = objectName;
    int bus = 0;
    int address = 0;
    if (!Formula::ExtractNumbers(name, bus, address))
        return false;
    QString root;
    bool permission = false;
    if (!table(kRoot, root, permission))
        return false;
    const QString sql =
        QStringLiteral("SELECT Denotation, BusMin, BusMax, AddrMin, AddrMax, StatesTable, "
                       "TypeNum FROM %1 WHERE Denotation = ?1 COLLATE FOLD")
            .arg(CatalogDb::quoteIdentifier(root)) +
        (permission ? kPermitted : QString());
    if (!m_db->Query(sql, {name}) || m_db->RecordCount() != 1)
        return false;
    int busMin, busMax, addrMin, addrMax, typeNumber;
    if (!rootBytes(root, {{"BusMin", &busMin},
                          {"BusMax", &busMax},
                          {"AddrMin", &addrMin},
                          {"AddrMax", &addrMax},
                          {"TypeNum", &typeNumber}}))
        return false;
    // Example: BusMin 1 and BusMax 4 with a written loop number of 5 fails. BusMin = BusMax = 2
    // accepts 5, and the argument gets loop number 2.
    if ((bus < busMin || bus > busMax) && busMin != busMax)
        return false;
    if ((address < addrMin || address > addrMax) && addrMin != addrMax)
        return false;
    argument.statesTable = m_db->FieldText(QStringLiteral("StatesTable"));
    argument.typeNumber = typeNumber;
    argument.bus = busMin == busMax ? busMin : bus;
    argument.address = addrMin == addrMax ? addrMin : address;
    return true;
}

bool FormulaCatalogue::stateField(const QString& statesTable, const QString& column,
                                  const QString& keyColumn, const QString& key, QString& value)
{
    value.clear();
    QString found;
    bool permission = false;
    if (!table(statesTable, found, permission))
        return false;
    // Only the table is quoted; column and keyColumn go into the SQL as given, and both callers
    // pass the fixed names "ID" and "Denotation".
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1 COLLATE FOLD")
                            .arg(column, CatalogDb::quoteIdentifier(found), keyColumn) +
                        (permission ? kPermitted : QString());
    if (!m_db->Query(sql, {key}) || m_db->RecordCount() != 1)
        return false;
    value = m_db->FieldText(column);
    return true;
}

bool FormulaCatalogue::FindStateId(const QString& state, const QString& statesTable, QString& id)
{
    return stateField(statesTable, QStringLiteral("ID"), QStringLiteral("Denotation"), state, id);
}

bool FormulaCatalogue::FindObject(int typeNumber, int bus, int address, ObjectRow& row)
{
    row = ObjectRow{};
    QString root;
    bool permission = false;
    if (!table(kRoot, root, permission))
        return false;
    // Rows whose ranges overlap for the same type number give more than one record, and the lookup
    // fails.
    const QString sql =
        QStringLiteral("SELECT Denotation, StatesTable, BusMin, BusMax, AddrMin, AddrMax FROM %1 "
                       "WHERE BusMin <= ?1 AND BusMax >= ?1 AND AddrMin <= ?2 AND AddrMax >= ?2 "
                       "AND TypeNum = ?3")
            .arg(CatalogDb::quoteIdentifier(root)) +
        (permission ? kPermitted : QString());
    if (!m_db->Query(sql, {bus, address, typeNumber}) || m_db->RecordCount() != 1)
        return false;
    // Filled in a local so that row stays empty when rootBytes refuses the record.
    ObjectRow found;
    if (!rootBytes(root, {{"BusMin", &found.busMin},
                          {"BusMax", &found.busMax},
                          {"AddrMin", &found.addrMin},
                          {"AddrMax", &found.addrMax}}))
        return false;
    found.denotation = m_db->FieldText(QStringLiteral("Denotation"));
    found.statesTable = m_db->FieldText(QStringLiteral("StatesTable"));
    row = found;
    return true;
}

bool FormulaCatalogue::FindStateDenotation(const QString& id, const QString& statesTable,
                                           QString& state)
{
    return stateField(statesTable, QStringLiteral("Denotation"), QStringLiteral("ID"), id, state);
}

bool FormulaCatalogue::proposals(const QString& tableName, QList<Proposal>& list)
{
    list.clear();
    QString found;
    bool permission = false;
    if (!table(tableName, found, permission))
        return false;
    const QString t = CatalogDb::quoteIdentifier(found);
    // A permitted table lists in its own "Sorting" order; any other table lists by Denotation in
    // Russian collation.
    const QString sql =
        permission
            ? QStringLiteral("SELECT Denotation, Description FROM %1 WHERE Permission <> 0 "
                             "ORDER BY Sorting")
                  .arg(t)
            : QStringLiteral("SELECT Denotation, Description FROM %1 ORDER BY Denotation COLLATE "
                             "RUSSIAN")
                  .arg(t);
    if (!m_db->Query(sql))
        return false;
    const int n = m_db->RecordCount();
    // The first record is current straight after Query, so Next is called only before each later
    // one: n records take n-1 steps.
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            m_db->Next();
        list.append(Proposal{m_db->FieldText(QStringLiteral("Denotation")),
                             m_db->FieldText(QStringLiteral("Description"))});
    }
    // A query that succeeds but finds no rows still gives false.
    return n > 0;
}

bool FormulaCatalogue::AddArgumentProposals(QList<Proposal>& list)
{
    return proposals(kRoot, list);
}

bool FormulaCatalogue::AddStateProposals(const QString& statesTable, QList<Proposal>& list)
{
    return proposals(statesTable, list);
}

bool FormulaCatalogue::ranges(const QString& name, int& busMin, int& busMax, int& addrMin,
                              int& addrMax)
{
    busMin = busMax = addrMin = addrMax = 0;
    QString root;
    bool permission = false;
    if (!table(kRoot, root, permission))
        return false;
    const QString sql = QStringLiteral("SELECT Denotation, BusMin, BusMax, AddrMin, AddrMax FROM "
                                       "%1 WHERE Denotation = ?1 COLLATE FOLD")
                            .arg(CatalogDb::quoteIdentifier(root)) +
                        (permission ? kPermitted : QString());
    if (!m_db->Query(sql, {name}) || m_db->RecordCount() != 1)
        return false;
    // A local array, so that a refused row leaves all four outputs at the 0 set above.
    int values[4];
    if (!rootBytes(root, {{"BusMin", &values[0]},
                          {"BusMax", &values[1]},
                          {"AddrMin", &values[2]},
                          {"AddrMax", &values[3]}}))
        return false;
    busMin = values[0];
    busMax = values[1];
    addrMin = values[2];
    addrMax = values[3];
    return true;
}

bool FormulaCatalogue::GetNumberRange(const QString& name, int& minimum, int& maximum, int& kind)
{
    minimum = maximum = kind = 0;
    int busMin, busMax, addrMin, addrMax;
    if (!ranges(name, busMin, busMax, addrMin, addrMax))
        return false;
    // The address is tested first, so a row where both numbers vary reports only kind 2. Example:
    // BusMin 1, BusMax 4, AddrMin = AddrMax = 5 gives kind 1 with 1-4.
    if (addrMin != addrMax) {
        minimum = addrMin;
        maximum = addrMax;
        kind = 2;
        return true;
    }
    if (busMin == busMax)
        return false;
    minimum = busMin;
    maximum = busMax;
    kind = 1;
    return true;
}

bool FormulaCatalogue::GetArgumentRanges(const QString& name, int& busMin, int& busMax,
                                         int& addrMin, int& addrMax)
{
    return ranges(name, busMin, busMax, addrMin, addrMax);
}

bool FormulaCatalogue::EncodeArgument(const QString& word, QString& argumentText)
{
    argumentText.clear();
    // The split is at the first ".": "Извещатель[1,2].Пожар" gives the object "Извещатель[1,2]"
    // and the state "Пожар".
    const qsizetype dot = word.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    Argument argument;
    if (!FindArgument(word.left(dot), argument))
        return false;
    // The loop number has one hexadecimal digit in the argument text, the state ID three.
    if (argument.bus > 15)
        return false;
    QString id;
    if (!FindStateId(word.mid(dot + 1), argument.statesTable, id))
        return false;
    if (id.size() != 3 || !NumberText::isHexDigits(id))
        return false;
    // Example: type number 18, address 2, loop number 1 and state ID "0a3" give "12" + "02" + "1"
    // + "0A3" = "120210A3".
    const QString text = NumberText::toHex(quint64(argument.typeNumber), 2) +
                         NumberText::toHex(quint64(argument.address), 2) +
                         NumberText::toHex(quint64(argument.bus), 1) + id.toUpper();
    // Type number 0 at address 0 gives a text that reads back as a number constant, and with
    // state ID 000 as the free slot that ends the device's table: such an argument cannot be
    // told apart from them.
    if (Formula::IsNumberText(text))
        return false;
    argumentText = text;
    return true;
}

bool FormulaCatalogue::DecodeArgument(const QString& argumentText, QString& word)
{
    word.clear();
    // A number text is decoded without checking its length or digits; its value is read from the
    // two characters at positions 6 and 7, so "000000FF" gives "255".
    if (argumentText.startsWith(QLatin1String("00000"))) {
        word = QString::number(hexValue(argumentText.mid(6, 2)));
        return true;
    }
    if (argumentText.size() != 8 || !NumberText::isHexDigits(argumentText))
        return false;
    // The same layout EncodeArgument writes: "120210A3" gives type number 18, address 2, loop
    // number 1 and state ID "0A3".
    const int typeNumber = hexValue(argumentText.mid(0, 2));
    const int address = hexValue(argumentText.mid(2, 2));
    const int bus = hexValue(argumentText.mid(4, 1));
    const QString id = argumentText.mid(5, 3);
    ObjectRow row;
    if (!FindObject(typeNumber, bus, address, row))
        return false;
    QString name = row.denotation;
    if (name.contains(QLatin1Char('['))) {
        const qsizetype comma = name.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            // The address goes in after the comma before the loop number goes in after "[", so
            // that the comma's index found above is still right. Example with loop number 1 and
            // address 2: "Датчик[,]" becomes "Датчик[,2]" and then "Датчик[1,2]".
            name.insert(comma + 1, QString::number(address));
            name.insert(name.indexOf(QLatin1Char('[')) + 1, QString::number(bus));
        } else {
            // A single number is the address, unless the row's address range holds one value, in
            // which case it is the loop number; GetNumberRange chooses its kind the same way.
            name.insert(name.indexOf(QLatin1Char('[')) + 1,
                        QString::number(row.addrMin == row.addrMax ? bus : address));
        }
    }
    QString state;
    if (!FindStateDenotation(id, row.statesTable, state))
        return false;
    word = name + QLatin1Char('.') + state;
    return true;
}

} // namespace nodiconf
