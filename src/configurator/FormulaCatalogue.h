#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <initializer_list>

namespace nodiconf {

class TDataBase;

// The lookups that the formula language and the formula editor make in the arguments database:
// table "Root" with one row per argument object, and per object a states table. When a table
// has a "Permission" column only its permitted rows exist, and its lists are ordered by
// "Sorting"; without it lists are ordered by "Denotation". Names match without regard to case.
// Every lookup that needs one record fails on none or several. A row of "Root" whose type
// number, loop number or address lies outside 0-255 fails every lookup that meets it, with the
// journal line "Строка каталога аргументов не принята" naming the catalogue file and the row;
// the lookups of the hints and lists offered while a formula is typed fail without it (see
// Quietly), so that the formula's compilation says it once, at the formula's node.
class FormulaCatalogue
{
public:
    // One row of a completion list.
    struct Proposal
    {
        QString denotation;
        QString description;
    };
    // What an object name resolves to.
    struct Argument
    {
        QString statesTable;
        int typeNumber = 0;
        int bus = 0;
        int address = 0;
    };

    // The database is not owned and must outlive this object, which serves one connection:
    // it remembers the tables it has found.
    explicit FormulaCatalogue(TDataBase* db) : m_db(db) {}

    // An object name as written in a formula ("Извещатель[1,2]") to its states table, type
    // number, loop number and address. A range that holds a single value gives that value
    // whatever was written; otherwise the written number must lie in the range.
    bool FindArgument(const QString& objectName, Argument& argument);
    // The ID of a state of a states table.
    bool FindStateId(const QString& state, const QString& statesTable, QString& id);
    // The catalogue row whose ranges hold the loop number and the address and whose type number
    // matches: its denotation, states table and ranges.
    struct ObjectRow
    {
        QString denotation;
        QString statesTable;
        int busMin = 0;
        int busMax = 0;
        int addrMin = 0;
        int addrMax = 0;
    };
    bool FindObject(int typeNumber, int bus, int address, ObjectRow& row);
    // The denotation of the state with that ID.
    bool FindStateDenotation(const QString& id, const QString& statesTable, QString& state);

    // Every argument object, and every state of a states table, in list order. False when the
    // list would be empty or the read failed.
    bool AddArgumentProposals(QList<Proposal>& list);
    bool AddStateProposals(const QString& statesTable, QList<Proposal>& list);

    // The range of the one number written with a "name[]" object: kind 2 when the address
    // varies, 1 when only the loop number does; false (all 0) when neither does.
    bool GetNumberRange(const QString& name, int& minimum, int& maximum, int& kind);
    // The loop-number and address ranges of a "name[,]" object.
    bool GetArgumentRanges(const QString& name, int& busMin, int& busMax, int& addrMin,
                           int& addrMax);

    // An argument word ("object.state") to its argument text: type number (2 hexadecimal
    // digits), address (2), loop number (1), state ID (3). Fails for a loop number above 15 or
    // a state ID that is not three hexadecimal digits, which would not fit the text, and for a
    // text beginning "0000" (type number 0 at address 0), which reads back as a number.
    bool EncodeArgument(const QString& word, QString& argumentText);
    // An argument text back to the word as the catalogue writes it; a number text ("00000"...)
    // to the decimal value of its last two digits.
    bool DecodeArgument(const QString& argumentText, QString& word);

    // The number of failed reads so far (see TDataBase::Failures).
    int Failures() const;

    // While one lives, a refused row adds no journal line: the lookups made for the hints and
    // lists offered while a formula is typed meet its rows again and again, and would say each
    // of them before the formula's compilation says it once more.
    class Quietly
    {
    public:
        explicit Quietly(FormulaCatalogue* catalogue)
            : m_catalogue(catalogue), m_was(catalogue && catalogue->m_quiet)
        {
            if (m_catalogue)
                m_catalogue->m_quiet = true;
        }
        ~Quietly()
        {
            if (m_catalogue)
                m_catalogue->m_quiet = m_was;
        }
        Quietly(const Quietly&) = delete;
        Quietly& operator=(const Quietly&) = delete;

    private:
        FormulaCatalogue* m_catalogue;
        bool m_was;
    };

private:
    // The catalogue's spelling of a table and whether it has a "Permission" column.
    bool table(const QString& name, QString& found, bool& permission);
    bool ranges(const QString& name, int& busMin, int& busMax, int& addrMin, int& addrMax);
    // Reads columns of the current record of "Root" (named root in the catalogue) that hold one
    // byte; false, with the journal line, when one of them holds another number.
    struct ByteColumn
    {
        const char* name;
        int* value;
    };
    bool rootBytes(const QString& root, std::initializer_list<ByteColumn> columns);
    bool proposals(const QString& tableName, QList<Proposal>& list);
    // The one value of a column in the row of a states table whose key column matches.
    bool stateField(const QString& statesTable, const QString& column, const QString& keyColumn,
                    const QString& key, QString& value);

    TDataBase* m_db;
    // Tables already found, by the name they were asked for: the catalogue is read once when it
    // is opened and does not change while it is open.
    struct Table
    {
        QString name;
        bool permission = false;
    };
    QHash<QString, Table> m_tables;
    bool m_quiet = false;
};

} // namespace nodiconf
