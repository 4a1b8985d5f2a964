/*
 * Compiles the alarm formula language to postfix code and back. SplitTokens normalises a typed
 * line into lower-cased words. CompileFormula walks those words with a set of expected word kinds,
 * orders operators through PushOperator by OperatorPriority, and takes an argument-table slot for
 * every operand; if it fails, it gives every slot back. DecodeFormula rebuilds the normal text
 * from code over the same table. ReadsBackAsCompiled compiles that text again, against a copy of
 * the table, to check that it names the same operands and operators. ReleaseCode gives back the
 * slots a code holds.
 */
#include "FormulaLanguage.h"

#include "NumberText.h"
#include "untArgTable.h"
#include "untElement.h"

namespace nodiconf {

namespace Formula {

namespace {

// Entry i belongs to bit i of an ExpectedSet, so this array and the Expected enum must keep the
// same order.
const char16_t* const kExpectedTexts[10] = {
    u" Логическая константа;",     u" Логический аргумент;",
    u" Числовой аргумент;",        u" Логическая операция;",
    u" Операция отрицания;",       u" Операция сравнения;",
    u" Числовая константа 0-255;", u" Открывающая скобка;",
    u" Закрывающая скобка;",       u" Конец формулы;",
};

// Blanks and control characters at both ends go, as the line editor trims.
QString trimLine(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    // Every code point up to 0x20 counts as blank, so tabs and other control characters go as well
    // as spaces.
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

QString firstLine(const QString& text)
{
    qsizetype end = 0;
    // Only the text before the first "\n" or "\r" counts: "a\r\nb" gives "a".
    while (end < text.size() && text.at(end) != QLatin1Char('\n') &&
           text.at(end) != QLatin1Char('\r'))
        ++end;
    return text.left(end);
}

QString hex(int value, int digits)
{
    return NumberText::toHex(quint64(value), digits);
}

} // namespace

QString ExpectedText(ExpectedSet set)
{
    QString text;
    // Bits are read from 0 up, so the texts follow kind order: ExpectOpeningBracket with
    // ExpectEndOfFormula gives " Открывающая скобка; Конец формулы;". Bits above 9 add nothing.
    for (int i = 0; i < 10; ++i) {
        if (set & (1u << i))
            text += QString::fromUtf16(kExpectedTexts[i]);
    }
    return text;
}

bool IsIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    switch (u) {
    case '(':
    case ')':
    case ',':
    case '.':
    case '<':
    case '>':
    case '[':
    case ']':
    case '_':
    case u'Ё':
    case u'ё':
    case u'Ї':
    case u'ї':
    case u'І':
    case u'і':
        return true;
    default:
        break;
    }
    // The range А to я covers the basic Cyrillic capitals and small letters; the six letters
    // listed above lie outside it.
    return u >= u'А' && u <= u'я';
}

// Worked through: the first pass turns "A . b ( C<5" into "A.b ( C < 5". Its words are "A.b", "(",
// "C", "<" and "5". The one open bracket then adds " )", so normalText is "A.b ( C < 5 )" and the
// words are "a.b", "(", "c", "<", "5", ")".
SplitResult SplitTokens(const QString& text)
{
    SplitResult r;
    const QString typed = trimLine(firstLine(text));
    const QChar blank(QLatin1Char(' '));
    // Brackets and comparisons get a blank on each side; the blanks around ",", ".", "[" and "]"
    // go. Built in one pass, each character looked at once: inserting into the text and removing
    // from it in place took time in the square of its length (seconds for a hostile line of a
    // node file, minutes for a longer one).
    QString line;
    line.reserve(typed.size() + typed.size() / 2);
    const qsizetype n = typed.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = typed.at(i);
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('<') ||
            c == QLatin1Char('>')) {
            // No blank goes at the start of the line or after one already written, so runs of
            // brackets share single blanks.
            if (!line.isEmpty() && line.back() != blank)
                line += blank;
            line += c;
            // No blank is added when the next typed character is itself a blank, which will be
            // copied, or after the last character.
            if (i < n - 1 && typed.at(i + 1) != blank)
                line += blank;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char('[') ||
                   c == QLatin1Char(']')) {
            // Blanks already written before the sign are removed and blanks after it in the typed
            // text are skipped, so "a . b" becomes "a.b".
            while (!line.isEmpty() && line.back() == blank)
                line.chop(1);
            while (i < n - 1 && typed.at(i + 1) == blank)
                ++i;
            line += c;
        } else {
            line += c;
        }
    }

    QStringList shown;
    int depth = 0;
    qsizetype p = 0;
    while (p < line.size()) {
        // Characters outside the identifier set, blanks among them, only separate words and never
        // reach the normal text.
        if (!IsIdentifierChar(line.at(p))) {
            ++p;
            continue;
        }
        const qsizetype start = p;
        while (p < line.size() && IsIdentifierChar(line.at(p)))
            ++p;
        const QString word = line.mid(start, p - start);
        shown << word;
        r.words << word.toLower();
        // Only a word that is a bare bracket counts; a bracket joined to other characters, as in
        // "(,", is part of a longer word and leaves depth unchanged.
        if (word == QLatin1String("("))
            ++depth;
        else if (word == QLatin1String(")"))
            --depth;
    }
    r.normalText = trimLine(shown.join(blank));
    // Each unclosed bracket adds a closing one to both the text and the words. Surplus closing
    // brackets make depth negative and add nothing.
    for (; depth > 0; --depth) {
        r.normalText += QLatin1String(" )");
        r.words << QStringLiteral(")");
    }
    return r;
}

quint8 OperatorPriority(int op)
{
    switch (op) {
    // "(" has the lowest priority of the operators, so PushOperator never moves it to the output;
    // it leaves the stack only at its closing bracket.
    case OpOpen:
        return 1;
    case OpOr:
        return 2;
    case OpXor:
        return 3;
    case OpAnd:
        return 4;
    case OpLess:
    case OpGreater:
        return 5;
    case OpNot:
        return 6;
    // Anything else, including operands, OpTrue and OpFalse, gets 0; DecodeFormula takes 0 to mean
    // "not an operator".
    default:
        return 0;
    }
}

void PushOperator(int op, QList<int>& stack, QList<int>& output)
{
    // Equal priority also pops, so operators of one level group to the left. "a и b и c" gives a b
    // & c &. "a и b или c" gives a b & c |, because и (4) leaves the stack before или (2) goes on.
    if (!stack.isEmpty() && OperatorPriority(stack.last()) >= OperatorPriority(op)) {
        do {
            output.append(stack.takeLast());
        } while (!stack.isEmpty() && OperatorPriority(stack.last()) >= OperatorPriority(op));
    }
    stack.append(op);
}

bool ExtractNumbers(QString& name, int& bus, int& address)
{
    // Both numbers are zeroed first. If a later check fails, bus may already hold the first number
    // while name stays as it was.
    bus = 0;
    address = 0;
    const qsizetype open = name.indexOf(QLatin1Char('['));
    if (open < 0)
        return true;
    // Only the first "[" and the first "]" after it are looked at.
    const qsizetype close = name.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0)
        return false;
    // A number in the brackets is a byte of the argument text: anything above 255 is refused
    // rather than cut to its low 8 bits, which would name another device.
    auto number = [](const QString& text, int& out) {
        const std::optional<qint32> v = NumberText::toInt32(text);
        if (!v || *v < 0 || *v > 255)
            return false;
        out = *v;
        return true;
    };
    // A comma counts only inside the brackets: "x[3,17]" gives bus 3, address 17 and "x[,]". With
    // no comma inside, the contents are read as one number.
    const qsizetype comma = name.indexOf(QLatin1Char(','), open + 1);
    if (comma >= 0 && comma < close) {
        if (!number(name.mid(open + 1, comma - open - 1), bus) ||
            !number(name.mid(comma + 1, close - comma - 1), address))
            return false;
        name = name.left(open + 1) + QLatin1Char(',') + name.mid(close);
    } else {
        if (!number(name.mid(open + 1, close - open - 1), bus))
            return false;
        // One number serves as both: "x[4]" gives bus 4, address 4 and "x[]".
        address = bus;
        name = name.left(open + 1) + name.mid(close);
    }
    return true;
}

QString NumberArgumentText(int value)
{
    // Only the low byte is written: 501 (0x1F5) gives the digits of 0xF5. CompileFormula passes
    // only 1 to 255, so nothing is cut on that path.
    return QStringLiteral("000000") + hex(value & 0xFF, 2);
}

bool IsNumberText(const QString& argumentText)
{
    return argumentText.startsWith(QLatin1String("0000"));
}

bool IsNumericArgument(const QString& argumentText)
{
    // Only the character at index 5 is looked at. Texts shorter than six characters are never
    // numeric, and number constant texts, zeros up to index 5, never are.
    return argumentText.size() >= 6 && argumentText.at(5) == QLatin1Char('8');
}

// A formula opens with a constant, an argument, "не" or "(". A constant must stand alone, and a
// numeric argument must be compared. Worked through: "a и не b" outputs a's slot operand; и and
// then не go on the stack; b's operand follows; the end flushes не, then и. The code is a b ~ &
// 0xFFFF.
CompileResult CompileFormula(const QStringList& words, quint32 wordLimit, TArgTable& table,
                             const EncodeFunction& encode)
{
    CompileResult r;
    ExpectedSet expected = ExpectLogicalConstant | ExpectLogicalArgument | ExpectNumericArgument |
                           ExpectNegation | ExpectOpeningBracket;
    QList<int> stack;
    QList<int> output;
    QList<int> taken; // slots this compile took, given back when it fails
    int depth = 0;
    // Set after "<" or ">" so that the next numeric argument closes the comparison instead of
    // asking for one.
    bool inComparison = false;
    bool failed = false;
    int position = 0;

    // After any operand a logical operation may follow. Inside brackets a closing bracket may
    // follow; outside them, the end.
    auto afterOperand = [&depth]() -> ExpectedSet {
        return ExpectLogicalOperation | (depth > 0 ? ExpectClosingBracket : ExpectEndOfFormula);
    };
    // Allocate is called once per occurrence, so a word used twice holds two references;
    // ReleaseCode likewise gives back one per occurrence.
    auto take = [&](const QString& text) {
        int slot = -1;
        if (!table.Allocate(text, slot))
            return false;
        taken.append(slot);
        output.append(OperandBase + slot);
        return true;
    };

    for (int i = 0; i < words.size(); ++i) {
        position = i;
        // The limit is checked before the word is read. With wordLimit 3, "a и b и c" fails at
        // index 3 with only the end expected, and a limit of 0 refuses every non-empty formula at
        // index 0.
        if (quint32(i) >= wordLimit) {
            expected = ExpectEndOfFormula;
            failed = true;
            break;
        }
        const QString& w = words.at(i);
        if (w == QStringLiteral("истина") || w == QStringLiteral("ложь")) {
            if (!(expected & ExpectLogicalConstant)) {
                failed = true;
                break;
            }
            output.append(w == QStringLiteral("истина") ? OpTrue : OpFalse);
            // Only the opening set holds ExpectLogicalConstant, so a constant is accepted only as
            // the first word and nothing may follow it.
            expected = ExpectEndOfFormula;
        } else if (w == QLatin1String("<") || w == QLatin1String(">")) {
            if (!(expected & ExpectComparison)) {
                failed = true;
                break;
            }
            PushOperator(w == QLatin1String("<") ? OpLess : OpGreater, stack, output);
            inComparison = true;
            expected = ExpectNumericArgument | ExpectNumberConstant;
        } else if (w == QStringLiteral("не")) {
            if (!(expected & ExpectNegation)) {
                failed = true;
                break;
            }
            PushOperator(OpNot, stack, output);
            // Negation is not expected again here, so "не не" is refused; a double negation needs
            // brackets.
            expected = ExpectLogicalArgument | ExpectOpeningBracket;
        } else if (w == QStringLiteral("и") || w == QStringLiteral("или") ||
                   w == QStringLiteral("иск")) {
            if (!(expected & ExpectLogicalOperation)) {
                failed = true;
                break;
            }
            PushOperator(w == QStringLiteral("и")     ? OpAnd
                         : w == QStringLiteral("или") ? OpOr
                                                      : OpXor,
                         stack, output);
            expected = ExpectLogicalArgument | ExpectNumericArgument | ExpectNegation |
                       ExpectOpeningBracket;
        } else if (w == QLatin1String("(")) {
            if (!(expected & ExpectOpeningBracket)) {
                failed = true;
                break;
            }
            // "(" goes straight onto the stack rather than through PushOperator, which would first
            // move the operators under it to the output.
            stack.append(OpOpen);
            ++depth;
            expected = ExpectLogicalArgument | ExpectNumericArgument | ExpectNegation |
                       ExpectOpeningBracket;
        } else if (w == QLatin1String(")")) {
            if (!(expected & ExpectClosingBracket)) {
                failed = true;
                break;
            }
            --depth;
            expected = afterOperand();
            // Operators pushed since the matching "(" go to the output, then that "(" is dropped.
            while (!stack.isEmpty() && stack.last() != OpOpen)
                output.append(stack.takeLast());
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (const std::optional<qint32> n = NumberText::toInt32(w); n.has_value()) {
            // 0 is refused with the numbers above 255: its argument text, "00000000", is the
            // mark that ends the table on the device.
            if (!(expected & ExpectNumberConstant) || *n < 1 || *n > 255) {
                failed = true;
                break;
            }
            expected = afterOperand();
            inComparison = false;
            if (!take(NumberArgumentText(*n))) {
                r.tableFull = true;
                failed = true;
                break;
            }
        } else {
            QString argumentText;
            // The word is encoded before its place is checked, so a word the catalogue cannot name
            // fails even where no argument is expected; in both cases the error is at this word.
            if (!encode || !encode(w, argumentText)) {
                failed = true;
                break;
            }
            if (!(expected & (ExpectLogicalArgument | ExpectNumericArgument))) {
                failed = true;
                break;
            }
            // A numeric argument outside a comparison opens one, and only "<" or ">" may follow
            // it; inside a comparison it closes it. Any other argument, or a numeric one where
            // only a logical argument was expected (after "не"), counts as a complete operand.
            if ((expected & ExpectNumericArgument) && IsNumericArgument(argumentText))
                expected = inComparison ? afterOperand() : ExpectedSet(ExpectComparison);
            else
                expected = afterOperand();
            inComparison = false;
            if (!take(argumentText)) {
                r.tableFull = true;
                failed = true;
                break;
            }
        }
    }

    // Success needs the last word to allow the end: an operand, a constant, or a closing bracket
    // at depth 0. Operators still on the stack then go out from the top down, followed by
    // EndOfCode.
    if (!failed && (expected & ExpectEndOfFormula)) {
        while (!stack.isEmpty())
            output.append(stack.takeLast());
        output.append(EndOfCode);
        r.ok = true;
        r.code = output;
        r.errorPosition = 0;
        return r;
    }

    for (int slot : std::as_const(taken))
        table.Release(slot);
    // A word at fault gives its own index. Running out of words gives the word count plus one: "a
    // и" fails at 3 with the argument kinds, negation and "(" expected. An empty list fails at 1
    // with the opening set.
    r.errorPosition = failed ? position : int(words.size()) + 1;
    r.expected = r.tableFull ? QString() : ExpectedText(expected);
    return r;
}

// Works as a stack over the postfix code. Each operand pushes its word with priority 0. Each
// operator pops its operands, joins them with its sign and pushes the result with its own
// priority, so a text keeps the priority of its outermost operator.
bool DecodeFormula(const QList<int>& code, const TArgTable& table, const DecodeFunction& decode,
                   QString& text)
{
    QStringList texts;
    QList<quint8> priorities;
    for (int value : code) {
        if (value == EndOfCode)
            break;
        if (value < OperandBase) {
            const quint8 p = OperatorPriority(value);
            // A constant ends decoding at once; the compiler writes one only as the whole formula.
            if (value == OpTrue) {
                text = QStringLiteral("Истина");
                return true;
            }
            if (value == OpFalse) {
                text = QStringLiteral("Ложь");
                return true;
            }
            const int operands = value == OpNot ? 1 : 2;
            // Priority 0 means the value is not an operator, and "(" never appears in compiled
            // code.
            if (p == 0 || value == OpOpen || texts.size() < operands)
                return false;
            auto pop = [&]() {
                QString t = texts.takeLast();
                const quint8 tp = priorities.takeLast();
                // A negation of a negation keeps its brackets: the language has no "не не".
                const bool needed = tp < p || (value == OpNot && tp == p);
                // Only compound texts get brackets; a single word needs none. Worked through: a b
                // | c & gives "( a или b ) и c", because "a или b" has priority 2, below и's 4. a
                // b c & & gives "a и b и c", because equal priorities need no brackets.
                if (needed && t.contains(QLatin1Char(' ')))
                    t = QStringLiteral("( ") + t + QStringLiteral(" )");
                return t;
            };
            // The right operand is on top of the stack, so it comes off before the left.
            const QString right = pop();
            if (value == OpNot) {
                texts.append(QStringLiteral("не ") + right);
            } else {
                const QString left = pop();
                QString op;
                switch (value) {
                case OpAnd:
                    op = QStringLiteral(" и ");
                    break;
                case OpOr:
                    op = QStringLiteral(" или ");
                    break;
                case OpXor:
                    op = QStringLiteral(" иск ");
                    break;
                case OpLess:
                    op = QStringLiteral(" < ");
                    break;
                default:
                    op = QStringLiteral(" > ");
                    break;
                }
                texts.append(left + op + right);
            }
            priorities.append(p);
        } else {
            // Code read from a device may name a slot the table does not have.
            const int slot = value - OperandBase;
            if (slot >= table.SlotCount)
                return false;
            const QString argumentText = table.GetArgument(slot).Text;
            // A free slot names nothing: no formula compiles to one (its text, "00000000", is
            // the table's end, and the number 0 is refused for it). Read as the number 0, code
            // from a device whose table slot came without data would be saved as a formula that
            // no write can send again.
            if (TArgTable::IsFreeText(argumentText))
                return false;
            QString word;
            // Free slots were refused above because their text also begins "0000" and would
            // otherwise be read as a number here.
            if (IsNumberText(argumentText)) {
                // The two characters after "000000" are the digits NumberArgumentText wrote, read
                // back with a "$" prefix. If they do not convert, the number shown is 0.
                word = QString::number(
                    NumberText::toInt32Def(QLatin1String("$") + argumentText.mid(6, 2), 0));
            } else if (!decode || !decode(argumentText, word)) {
                return false;
            }
            texts.append(word);
            priorities.append(0);
        }
    }
    // Code with no operands, or with operands that no operator joined, leaves a text count other
    // than one and is refused. Code without EndOfCode is read to its last value.
    if (texts.size() != 1)
        return false;
    text = texts.first();
    return true;
}

bool ReadsBackAsCompiled(const QList<int>& code, const QString& decodedText, const TArgTable& table,
                         const EncodeFunction& encode)
{
    // New slots are taken in the scratch copy, so the caller's table keeps its references.
    TArgTable scratch;
    scratch.Assign(table);
    const CompileResult again =
        CompileFormula(SplitTokens(decodedText).words, 0xFFFFFFFFu, scratch, encode);
    if (!again.ok)
        return false;
    // Operand texts and operators in code order; regrouping equal priorities (a и ( b и c ))
    // moves operators within the code but keeps both sequences.
    auto parts = [](const QList<int>& c, const TArgTable& t, QStringList& operands,
                    QList<int>& operators) {
        for (int value : c) {
            if (value == EndOfCode)
                break;
            // Operands are compared by argument text because each code indexes its own table.
            if (value >= OperandBase)
                operands << t.GetArgument(value - OperandBase).Text;
            else
                operators << value;
        }
    };
    QStringList operands, operandsAgain;
    QList<int> operators, operatorsAgain;
    parts(code, table, operands, operators);
    parts(again.code, scratch, operandsAgain, operatorsAgain);
    // Differences only in brackets change neither list. Other operands or operators, or a text
    // that no longer compiles, give false.
    return operands == operandsAgain && operators == operatorsAgain;
}

void ReleaseCode(const QList<int>& code, TArgTable& table)
{
    for (int value : code) {
        if (value == EndOfCode)
            break;
        // Values beyond the table are skipped. A slot named twice is released twice, matching the
        // two references CompileFormula took for it.
        if (value >= OperandBase && value - OperandBase < table.SlotCount)
            table.Release(value - OperandBase);
    }
}

quint32 WordLimit(const TElement& element)
{
    // CompileFormula compares each word index against this value, so a HighValue whose low 32 bits
    // are 0 refuses every word.
    return quint32(quint64(element.HighValue) & 0xFFFFFFFFu);
}

} // namespace Formula

} // namespace nodiconf
