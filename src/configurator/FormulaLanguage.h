#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TArgTable;
class TElement;

namespace nodiconf {

// The alarm formula language over plain text: the word splitter, the compiler from words to
// postfix formula code with argument-table slots, and the decoder from code back to the normal
// text. Arguments are named through the catalogue by the encode and decode functions the caller
// passes in.
//
// Formula code: 16-bit words in postfix order ending with 0xFFFF; operators are their character
// codes, 0x100 + s is the operand in argument-table slot s.
namespace Formula {

constexpr int OpAnd = '&';
constexpr int OpOr = '|';
constexpr int OpXor = '^';
constexpr int OpLess = '<';
constexpr int OpGreater = '>';
constexpr int OpNot = '~';
constexpr int OpTrue = 'T';
constexpr int OpFalse = 'F';
constexpr int OpOpen = '(';
constexpr int OperandBase = 0x100;
constexpr int EndOfCode = 0xFFFF;

// The kinds of word the compiler may expect next, one bit each, in the order of their texts.
enum Expected : quint16
{
    ExpectLogicalConstant = 1 << 0,
    ExpectLogicalArgument = 1 << 1,
    ExpectNumericArgument = 1 << 2,
    ExpectLogicalOperation = 1 << 3,
    ExpectNegation = 1 << 4,
    ExpectComparison = 1 << 5,
    ExpectNumberConstant = 1 << 6,
    ExpectOpeningBracket = 1 << 7,
    ExpectClosingBracket = 1 << 8,
    ExpectEndOfFormula = 1 << 9,
};
using ExpectedSet = quint16;

// The texts of the kinds in a set, in kind order, run together (" Логическая константа; ...").
QString ExpectedText(ExpectedSet set);

// The first line of a text, normalised: blanks around "(", ")", "<", ">", none around ",", ".",
// "[", "]", every other character outside the identifier set dropped, words joined by single
// blanks, unclosed brackets closed at the end. The words come lower-cased, in order.
struct SplitResult
{
    QString normalText;
    QStringList words;
};
SplitResult SplitTokens(const QString& text);
// Whether a character belongs to the words of the language.
bool IsIdentifierChar(QChar c);

// Operator priorities: "(" 1, or 2, exclusive or 3, and 4, comparisons 5, negation 6, others 0.
quint8 OperatorPriority(int op);
// Pushes an operator, first moving to the output every operator on the stack whose priority is
// not lower.
void PushOperator(int op, QList<int>& stack, QList<int>& output);

// Takes the numbers out of an object name: "name[b,a]" gives bus b, address a and "name[,]";
// "name[n]" gives bus = address = n and "name[]"; a name without "[" stays, with 0 and 0. False
// when a number does not convert, lies outside 0-255, or the "]" is missing.
bool ExtractNumbers(QString& name, int& bus, int& address);

// The argument text of a number constant ("000000" and two hexadecimal digits), and whether a
// slot text holds one (it begins "0000").
QString NumberArgumentText(int value);
bool IsNumberText(const QString& argumentText);
// A state ID that begins with "8" marks a numeric argument.
bool IsNumericArgument(const QString& argumentText);

// An argument word ("object.state") to its argument text, and back.
using EncodeFunction = std::function<bool(const QString& word, QString& argumentText)>;
using DecodeFunction = std::function<bool(const QString& argumentText, QString& word)>;

struct CompileResult
{
    bool ok = false;
    QList<int> code;
    // When not ok: what could have come at the error position, and the 0-based index of the word
    // at fault (the number of words plus one when the formula ended too early).
    QString expected;
    int errorPosition = 0;
    // The argument table had no free slot (the expected text is then empty).
    bool tableFull = false;
};

// Compiles the words into code, taking a slot of the table for every argument and number. At
// most wordLimit words are accepted. A failed compile gives back every slot it took.
CompileResult CompileFormula(const QStringList& words, quint32 wordLimit, TArgTable& table,
                             const EncodeFunction& encode);

// The code back to its normal text: single blanks, brackets only where the priorities need
// them, numbers in decimal, names as the decode function gives them. False for an operator that
// is not in the language or lacks its operands, an operand outside the table, an argument that
// cannot be named back, or code that leaves no text or more than one.
bool DecodeFormula(const QList<int>& code, const TArgTable& table, const DecodeFunction& decode,
                   QString& text);

// Whether the decoded text of the code names what the code holds: compiled again (against a
// copy of the table, which is left as it is) it gives the same operands, by their argument
// texts, in the same order, and the same operators. Brackets that the priorities do not need
// may differ. The node file keeps only the text, so a text that compiles to other operands
// would change the formula at the next load.
bool ReadsBackAsCompiled(const QList<int>& code, const QString& decodedText, const TArgTable& table,
                         const EncodeFunction& encode);

// Gives back one reference of every operand of the code, up to its end.
void ReleaseCode(const QList<int>& code, TArgTable& table);

// The most words a formula entry takes: the low 32 bits of its HighValue, unsigned.
quint32 WordLimit(const TElement& element);

} // namespace Formula

} // namespace nodiconf
