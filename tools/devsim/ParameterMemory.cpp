/*
 * Builds a device's parameter memory in its object store and answers read and write requests from
 * it. Loading reads the parameter file into a dictionary and stores each value in the device's
 * byte form. m_entries records which keys exist and which of them hold strings. With a catalogue,
 * the configurator's document then compiles the formulas and overwrites their pieces and the
 * argument slots. answer serves only keys recorded in m_entries, so an entry the file lacks needs
 * set; installParameters adds the handler to the device only after a load succeeds.
 */
#include "ParameterMemory.h"

#include "CodePage.h"
#include "ConfiguratorDocument.h"
#include "DictionaryTree.h"
#include "NumberText.h"
#include "untArgTable.h"
#include "untDictionary.h"
#include "untIndex.h"
#include "untProcessCtrl.h"

namespace devsim {

namespace {

// A string-class value of this data type is read as hex text, not as characters.
constexpr quint8 OctetString = 0x0A;
constexpr int PieceBytes = 4;
// The highest piece sub-index, which keeps p within the quint8 sub-index.
constexpr int MaxPieces = 254;

// The bytes of a value as the device holds them: integers in two's complement, most significant
// byte first, in their size; strings as their characters and 00; anything else as its hex text.
QByteArray valueBytes(const TElement& e, bool* string)
{
    *string = false;
    if (e.ValueClass == TElement::ClassInteger) {
        // The cast gives two's complement: -2 of size 2 becomes ...FFFE, whose low two bytes give
        // FF FE. Sizes above 8 get leading 00 bytes.
        const quint64 v = quint64(NumberText::toInt64Def(e.ParameterValue, 0));
        QByteArray bytes;
        for (int i = e.Size - 1; i >= 0; --i)
            bytes.append(char(i < 8 ? (v >> (8 * i)) & 0xFF : 0));
        return bytes;
    }
    if (e.ValueClass == TElement::ClassString && e.DataType != OctetString) {
        *string = true;
        return CodePage::encode(e.ParameterValue) + QByteArray(1, '\0');
    }
    const QByteArray hex = e.ParameterValue.toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    // The text counts as hex only if the bytes turn back into it, case aside: "0a1B" gives 0A 1B.
    // Any other text gives Size zero bytes.
    if (bytes.toHex().toUpper() == hex.toUpper())
        return bytes;
    return QByteArray(e.Size, '\0');
}

} // namespace

bool ParameterMemory::load(const QString& fileName, QString* error, const QString& catalogue)
{
    TDictionary sheet;
    QString why;
    if (!sheet.LoadFromFile(fileName, &why)) {
        if (error)
            *error = why.isEmpty() ? fileName + QStringLiteral(": cannot be read") : why;
        return false;
    }
    // Storing a value and giving it an entry is what makes answer() respond to that key.
    auto put = [&](quint16 index, quint8 sub, const TElement& e) {
        bool string = false;
        m_store.set(index, sub, valueBytes(e, &string));
        m_entries[key(index, sub)] = Entry{string};
    };
    for (int i = 0; i < sheet.Count(); ++i) {
        const TIndex* o = sheet.GetIndex(i);
        // An object without sub-entries is kept under sub-index 0; one with sub-entries is kept
        // only under theirs.
        if (o->SubCount() == 0)
            put(o->Index, 0, *o);
        for (int j = 0; j < o->SubCount(); ++j)
            put(o->Index, o->GetSub(j)->SubIndex, *o->GetSub(j));
        // Each piece is preset to an empty formula piece, and a sub-entry at the same sub-index is
        // overwritten along with its string flag.
        if (o->DataType == TElement::DataTypeFormula) {
            for (int p = 1; p <= o->Size && p <= MaxPieces; ++p) {
                m_store.set(o->Index, quint8(p), QByteArray(PieceBytes, char(0xFF)));
                m_entries[key(o->Index, quint8(p))] = Entry{};
            }
        }
    }
    const TArgTable& table = *sheet.ArgTable;
    if (table.ObjectIndex != 0) {
        for (int s = 0; s < table.SlotCount; ++s) {
            m_store.set(table.ObjectIndex, quint8(s + 1), QByteArray(PieceBytes, '\0'));
            m_entries[key(table.ObjectIndex, quint8(s + 1))] = Entry{};
        }
    }
    // Without a catalogue, the preset empty pieces and free slots stay as they are.
    return catalogue.isEmpty() || compileFormulas(fileName, catalogue, error);
}

bool ParameterMemory::compileFormulas(const QString& fileName, const QString& catalogue,
                                      QString* error)
{
    // The configurator's own document compiles them, in its tree's order, so the slots are
    // numbered as its write numbers them.
    TProcessCtrl run;
    run.RunMode = TProcessCtrl::rmBatchWrite;
    nodiconf::TConfiguratorDocument document(&run);
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!document.OpenCatalogue(catalogue))
        return fail(catalogue + QStringLiteral(": the argument catalogue cannot be opened"));
    if (!document.LoadFile(fileName))
        return fail(fileName + QStringLiteral(": cannot be read"));
    // On failure, the first formula object in tree order that has no code is named; when none is
    // found, a general text is given.
    if (!document.CompileAllFormulas()) {
        for (const QModelIndex& node : document.Tree().ObjectNodes())
            if (const TElement* e = document.Tree().Element(node);
                e && e->DataType == TElement::DataTypeFormula && e->FormulaCode.isEmpty())
                return fail(QStringLiteral("formula \"%1\" does not compile with %2")
                                .arg(e->ParameterValue, catalogue));
        return fail(QStringLiteral("a formula does not compile with ") + catalogue);
    }
    const TDictionary& sheet = document.Dictionary();
    for (int i = 0; i < sheet.Count(); ++i) {
        const TIndex* o = sheet.GetIndex(i);
        if (o->DataType != TElement::DataTypeFormula)
            continue;
        // Two code words to a piece, the most significant byte first; the pieces behind the end
        // mark keep what they held.
        const QList<int>& code = o->FormulaCode;
        // Words 0x1234 and 0x0056 make the piece 12 34 00 56, and an odd last word makes a 2-byte
        // piece.
        for (qsizetype w = 0, p = 1; w < code.size() && p <= MaxPieces; w += 2, ++p) {
            QByteArray piece;
            for (qsizetype k = w; k < w + 2 && k < code.size(); ++k)
                piece.append(char(code[k] >> 8 & 0xFF)).append(char(code[k] & 0xFF));
            m_store.set(o->Index, quint8(p), piece);
            m_entries[key(o->Index, quint8(p))] = Entry{};
        }
    }
    const TArgTable& table = *sheet.ArgTable;
    // Each slot's value is its argument's text read as hex bytes, and slot s goes to sub-index s +
    // 1, as in load.
    for (int s = 0; s < table.SlotCount; ++s)
        m_store.set(table.ObjectIndex, quint8(s + 1),
                    QByteArray::fromHex(table.GetArgument(s).Text.toLatin1()));
    return true;
}

std::optional<Reply> ParameterMemory::answer(const Request& r)
{
    // key packs the index and sub-index into one number: 0x2623 sub 3 becomes 0x262303.
    const auto it = m_entries.find(key(r.index, r.subIndex));
    if (it == m_entries.end())
        return Reply::silent();
    // A write stores the data as sent, at whatever length, and leaves the entry's string flag as
    // it was.
    if (r.command == 0x02) {
        m_store.set(r.index, r.subIndex, r.data);
        return Reply::withData(r.data);
    }
    if (r.command != 0x01)
        return Reply::silent();
    // A key with an entry but nothing in the store reads as empty data, which the fitting below
    // turns into zeros.
    QByteArray data = m_store.get(r.index, r.subIndex).value_or(QByteArray());
    // A string's answer ignores the length asked for: stored 41 42 00 00 answers 41 42 00.
    if (it->second.string) {
        const qsizetype end = data.indexOf('\0');
        return Reply::withData((end < 0 ? data : data.left(end)) + QByteArray(1, '\0'));
    }
    // Stored 00 05 read with length 4 gives 00 05 00 00, and with length 1 gives 00.
    if (data.size() > r.length)
        data.truncate(r.length);
    else
        data.append(QByteArray(r.length - data.size(), '\0'));
    return Reply::withData(data);
}

void ParameterMemory::set(quint16 index, quint8 subIndex, const QByteArray& data, bool string)
{
    m_store.set(index, subIndex, data);
    Entry& entry = m_entries[key(index, subIndex)];
    // The string flag only turns on: a later set with false leaves a string entry answering as a
    // string.
    entry.string = entry.string || string;
}

std::shared_ptr<ParameterMemory> installParameters(Device& device, const QString& fileName,
                                                   QString* error, const QString& catalogue)
{
    auto memory = std::make_shared<ParameterMemory>(device.store());
    // Loading comes before addHandler, so a failed load adds no handler to the device.
    if (!memory->load(fileName, error, catalogue))
        return nullptr;
    device.addHandler(memory);
    return memory;
}

bool loadParameters(Device& device, const QString& fileName, QString* error,
                    const QString& catalogue)
{
    return installParameters(device, fileName, error, catalogue) != nullptr;
}

} // namespace devsim
