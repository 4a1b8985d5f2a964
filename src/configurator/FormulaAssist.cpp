/*
 * Supports the formula editor with the word before or at the caret, completion lists, range hints
 * for bracketed arguments, and the split of a chosen completion into text and caret moves.
 * Proposals first tries the named states of a catalogue argument; otherwise FillItemProposals
 * chooses, from the reduced word, the words that may follow an operand or the words that may begin
 * one. m_catalogue may be null, in which case only the catalogue-free proposals and the comparison
 * hint remain. Each catalogue lookup runs under Quietly, so a refused row reports no error here.
 */
#include "FormulaAssist.h"

#include "FormulaCatalogue.h"
#include "FormulaLanguage.h"
#include "NumberText.h"

namespace nodiconf {

namespace {

// The key words are lower-case, so a word matches them once reduced has lower-cased it.
const QString kAnd = QStringLiteral("и");
const QString kOr = QStringLiteral("или");
const QString kXor = QStringLiteral("иск");
const QString kNot = QStringLiteral("не");

bool isKeyWord(const QString& w)
{
    return w == kAnd || w == kOr || w == kXor || w == kNot;
}

// A constant word gets no proposals in either list.
bool isConstant(const QString& w)
{
    return w == QStringLiteral("истина") || w == QStringLiteral("ложь");
}

// The word as the lists look at it: a word ending in a bracket is that bracket, any other is
// lower-cased and trimmed.
QString reduced(const QString& word, const QString& endings)
{
    // For example, with endings ")(" the word "abc(" reduces to "(", and " Foo " reduces to "foo".
    if (!word.isEmpty() && endings.contains(word.back()))
        return QString(word.back());
    return word.toLower().trimmed();
}

FormulaAssist::Item item(const QString& word, FormulaAssist::Kind kind, const QString& description,
                         const QString& insert)
{
    FormulaAssist::Item i;
    i.word = word;
    i.kind = kind;
    i.description = description;
    i.insert = insert;
    return i;
}

const QString kLogical = QStringLiteral("Логическая операция");

} // namespace

QString FormulaAssist::LoopWords()
{
    return QStringLiteral("номер шлейфа");
}

QString FormulaAssist::AddressWords(bool withLoop)
{
    return withLoop ? QStringLiteral("адрес или индекс") : QStringLiteral("Ziruv или индекс");
}

QString FormulaAssist::WordBeforeCaret(const QString& line, int caret)
{
    // Trailing spaces are skipped first; a dot directly at the caret is skipped only when there
    // were no spaces. For example, "abc." with the caret at 4 gives "abc", and "x abc  " with the
    // caret at 7 also gives "abc".
    int end = std::clamp(caret, 0, int(line.size()));
    const int typed = end;
    while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
        --end;
    if (end == typed && end > 0 && line.at(end - 1) == QLatin1Char('.'))
        --end;
    int start = end;
    while (start > 0 && Formula::IsIdentifierChar(line.at(start - 1)))
        --start;
    return line.mid(start, end - start);
}

QString FormulaAssist::WordAtCaret(const QString& line, int caret)
{
    // An argument word: letters, digits and its brackets, comma and dot; brackets of the
    // formula and comparisons stand apart.
    auto inWord = [](QChar c) {
        return Formula::IsIdentifierChar(c) && c != QLatin1Char('(') && c != QLatin1Char(')') &&
               c != QLatin1Char('<') && c != QLatin1Char('>');
    };
    const int at = std::clamp(caret, 0, int(line.size()));
    int start = at;
    while (start > 0 && inWord(line.at(start - 1)))
        --start;
    int end = at;
    while (end < line.size() && inWord(line.at(end)))
        ++end;
    QString word = line.mid(start, end - start);
    // With no word under the caret, a comparison sign just before the caret is returned alone, so
    // that its hint can be shown.
    if (word.isEmpty()) {
        if (at > 0 && (line.at(at - 1) == QLatin1Char('<') || line.at(at - 1) == QLatin1Char('>')))
            return QString(line.at(at - 1));
        return {};
    }
    // Only the part before the first dot is returned: for example, "Arg[1,2].x" gives "Arg[1,2]".
    const qsizetype dot = word.indexOf(QLatin1Char('.'));
    return dot < 0 ? word : word.left(dot);
}

QString FormulaAssist::ReducedName(const QString& name)
{
    // For example, "Arg[3,15]x" gives "Arg[,]x" and "Arg[7]" gives "Arg[]"; an unclosed "Arg[1,"
    // gives "Arg[,]", and a name with no '[' is returned unchanged.
    const qsizetype open = name.indexOf(QLatin1Char('['));
    if (open < 0)
        return name;
    const qsizetype close = name.indexOf(QLatin1Char(']'), open + 1);
    const QString inside = name.mid(open + 1, close < 0 ? -1 : close - open - 1);
    const QString rest = close < 0 ? QString() : name.mid(close + 1);
    return name.left(open + 1) +
           (inside.contains(QLatin1Char(',')) ? QStringLiteral(",]") : QStringLiteral("]")) + rest;
}

bool FormulaAssist::Proposals(const QString& word, ItemList& list)
{
    // Failures are counted before the state lookup, so a rise afterwards shows that the catalogue
    // failed during it.
    const int failures = m_catalogue ? m_catalogue->Failures() : 0;
    if (ProposeStates(word, list))
        return true;
    // A catalogue that could not be read has shown its error; no list opens over it.
    if (m_catalogue && m_catalogue->Failures() != failures)
        return false;
    return FillItemProposals(word, list);
}

bool FormulaAssist::ProposeStates(const QString& word, ItemList& list)
{
    // The list is emptied first, so a false result always leaves an empty list.
    list = {};
    if (word.isEmpty() || !m_catalogue)
        return false;
    const QString w = reduced(word, QStringLiteral(")("));
    if (isConstant(w))
        return false;
    FormulaCatalogue::Argument argument;
    // A refused row is the compilation's to say.
    const FormulaCatalogue::Quietly quietly(m_catalogue);
    if (!m_catalogue->FindArgument(w, argument))
        return false;
    QList<FormulaCatalogue::Proposal> states;
    if (!m_catalogue->AddStateProposals(argument.statesTable, states))
        return false;
    for (const FormulaCatalogue::Proposal& s : std::as_const(states)) {
        // Each state is inserted with a following space; widest grows to the longest denotation
        // plus two spaces.
        list.items.append(
            item(s.denotation, Kind::Identifier, s.description, s.denotation + QLatin1Char(' ')));
        if (s.denotation.size() + 2 > list.widest.size())
            list.widest = s.denotation + QStringLiteral("  ");
    }
    return !list.items.isEmpty();
}

bool FormulaAssist::FillItemProposals(const QString& word, ItemList& list)
{
    list = {};
    // The comparison signs count as endings here, so a word ending in one reduces to that sign.
    const QString w = reduced(word, QStringLiteral(")(><"));
    if (isConstant(w))
        return false;
    const bool comparison = w == QLatin1String("<") || w == QLatin1String(">");
    // After an operand come the three joining key words and a closing bracket; comparisons are
    // offered only after a name, not after ")" or a whole number such as "5".
    if (!w.isEmpty() && w != QLatin1String("(") && !isKeyWord(w) && !comparison) {
        // After an operand: what may join it to the next one.
        list.items.append(item(kAnd, Kind::KeyWord, kLogical, kAnd + QLatin1Char(' ')));
        list.items.append(item(kOr, Kind::KeyWord, kLogical, kOr + QLatin1Char(' ')));
        list.items.append(item(kXor, Kind::KeyWord, kLogical, kXor + QLatin1Char(' ')));
        if (w != QLatin1String(")") && !NumberText::toInt32(w).has_value()) {
            for (const char* op : {"<", ">"})
                list.items.append(item(QLatin1String(op), Kind::Symbol,
                                       QStringLiteral("Операция сравнения"),
                                       QLatin1String(op) + QLatin1Char(' ')));
        }
        list.items.append(item(QStringLiteral(")"), Kind::Symbol,
                               QStringLiteral("Закрывающая скобка"), QStringLiteral(") ")));
        list.widest = QStringLiteral("Истина  ");
        return true;
    }
    // After a comparison sign no list opens; ParameterHint gives that sign's range instead.
    if (comparison)
        return false;
    // At the start of an operand: the catalogue's arguments, then what may begin one.
    QList<FormulaCatalogue::Proposal> arguments;
    // Without a catalogue, or when the catalogue cannot list its arguments, no list opens at the
    // start of an operand.
    if (!m_catalogue || !m_catalogue->AddArgumentProposals(arguments))
        return false;
    for (const FormulaCatalogue::Proposal& a : std::as_const(arguments)) {
        Item i = item(a.denotation, Kind::Identifier, a.description, a.denotation);
        QString sample = a.denotation;
        // A "[,]" argument gets two bracket slots and a "[]" argument one, with the marker removed
        // from the shown word; an argument without brackets is inserted with a trailing dot. The
        // sample includes the hint words so that the list is wide enough for them.
        if (a.denotation.contains(QLatin1String("[,]"))) {
            i.brackets = Brackets::Two;
            i.word.remove(QLatin1String("[,]"));
            sample = i.word + QStringLiteral("   ") + LoopWords() + AddressWords(true);
        } else if (a.denotation.contains(QLatin1String("[]"))) {
            i.brackets = Brackets::One;
            i.word.remove(QLatin1String("[]"));
            sample = i.word + QStringLiteral("   ") + AddressWords(false);
        } else {
            i.insert += QLatin1Char('.');
        }
        sample += QStringLiteral("  ");
        if (sample.size() > list.widest.size())
            list.widest = sample;
        list.items.append(i);
    }
    // The constants are offered only when nothing has been typed, and kNot is not offered again
    // right after itself.
    if (w.isEmpty()) {
        list.items.append(item(QStringLiteral("Истина"), Kind::Identifier,
                               QStringLiteral("Константа"), QStringLiteral("Истина")));
        list.items.append(item(QStringLiteral("Ложь"), Kind::Identifier,
                               QStringLiteral("Константа"), QStringLiteral("Ложь")));
    }
    if (w != kNot)
        list.items.append(item(kNot, Kind::KeyWord, kLogical, kNot + QLatin1Char(' ')));
    list.items.append(item(QStringLiteral("("), Kind::Symbol, QStringLiteral("Открывающая скобка"),
                           QStringLiteral("( ")));
    return true;
}

bool FormulaAssist::ParameterHint(const QString& word, QStringList& lines)
{
    lines.clear();
    // A comparison sign has a fixed hint and needs no catalogue.
    if (word == QLatin1String("<") || word == QLatin1String(">")) {
        lines << QStringLiteral("0-255") << QStringLiteral("Аргумент");
        return true;
    }
    if (word.isEmpty() || !m_catalogue)
        return false;
    // The ranges belong to the name as the catalogue writes it, whatever numbers are written
    // (or not yet written) between the brackets.
    const QString name = ReducedName(word);
    auto range = [](int from, int to, const QString& what) {
        return QStringLiteral("%1-%2 - %3").arg(from).arg(to).arg(what);
    };
    const QString loop = QStringLiteral("Номер шлейфа");
    const QString address = AddressWords(false);
    // A refused row is the compilation's to say.
    const FormulaCatalogue::Quietly quietly(m_catalogue);
    // A comma in the reduced name means two ranges; otherwise kind 1 is labelled with the loop
    // text, and any other kind with the address text.
    if (name.contains(QLatin1Char(','))) {
        int busMin, busMax, addrMin, addrMax;
        if (!m_catalogue->GetArgumentRanges(name, busMin, busMax, addrMin, addrMax))
            return false;
        lines << range(busMin, busMax, loop) << range(addrMin, addrMax, address);
        return true;
    }
    int minimum, maximum, kind;
    if (!m_catalogue->GetNumberRange(name, minimum, maximum, kind))
        return false;
    lines << range(minimum, maximum, kind == 1 ? loop : address);
    return true;
}

FormulaAssist::Insertion FormulaAssist::Insert(const QString& insert)
{
    Insertion r;
    r.text = insert;
    // A trailing space or dot is held back as pending: for example, "Name." gives the text "Name"
    // with the pending character '.'.
    if (r.text.endsWith(QLatin1Char(' ')) || r.text.endsWith(QLatin1Char('.'))) {
        r.pending = r.text.back();
        r.text.chop(1);
    }
    if (r.text.endsWith(QLatin1Char('<')) || r.text.endsWith(QLatin1Char('>'))) {
        r.hintWord = QString(r.text.back());
    } else if (r.text.endsWith(QLatin1Char(']'))) {
        // For example, "Arg[,]" moves the caret back 2, to just after '[', and "Arg[]" moves it
        // back 1; the whole text becomes the hint word.
        r.caretBack = r.text.contains(QLatin1Char(',')) ? 2 : 1;
        r.hintWord = r.text;
    }
    return r;
}

} // namespace nodiconf
