#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace nodiconf {

class FormulaCatalogue;

// What the formula editor offers while a formula is typed, without its window: the item list
// (operations, constants, brackets, the catalogue's arguments and an argument's states), the
// parameter hint (the ranges of an argument's numbers, or the range of a comparison's right
// side) and what inserting a chosen item does to the line.
class FormulaAssist
{
public:
    // The kinds of word as the highlighter colours them.
    enum class Kind
    {
        KeyWord,
        Symbol,
        Identifier,
    };
    // How an argument's numbers are written: none, one number ("[]"), loop number and address
    // ("[,]").
    enum class Brackets
    {
        None,
        One,
        Two,
    };
    // One row of the item list: the word shown in the first column (an argument's without its
    // brackets, which are shown with the words for the numbers), the description in the second,
    // and the text that choosing it inserts.
    struct Item
    {
        QString word;
        Kind kind = Kind::Identifier;
        Brackets brackets = Brackets::None;
        QString description;
        QString insert;
    };
    struct ItemList
    {
        QList<Item> items;
        // The first column is as wide as this text.
        QString widest;
    };

    // The catalogue is not owned; none gives no arguments and no states.
    explicit FormulaAssist(FormulaCatalogue* catalogue) : m_catalogue(catalogue) {}

    // The words for the numbers of an argument, as its list row shows them: an argument with a
    // loop and an address names its second number in other words than one with a single number,
    // which the hint lines use too.
    static QString LoopWords();
    static QString AddressWords(bool withLoop);

    // The word the item list opens for: the identifier characters just before the caret (0-based
    // position in the line), after stepping back over the blanks, or else the one ".", typed
    // before it.
    static QString WordBeforeCaret(const QString& line, int caret);
    // The object name the parameter hint is about: the argument word around the caret up to its
    // ".", or "<" or ">" just before the caret; empty when there is none.
    static QString WordAtCaret(const QString& line, int caret);
    // An object name with whatever stands between its brackets taken out, as the catalogue
    // writes it: "Датчик[1,2]", "Датчик[,]" and "Датчик[1," give "Датчик[,]", "Датчик[3]" gives
    // "Датчик[]"; a name without "[" stays.
    static QString ReducedName(const QString& name);

    // The list for the word: the argument's states when the word names an argument, else the
    // items that may follow the word. False when there is nothing to show, or a read of the
    // catalogue failed (it has then shown its error).
    bool Proposals(const QString& word, ItemList& list);
    bool ProposeStates(const QString& word, ItemList& list);
    bool FillItemProposals(const QString& word, ItemList& list);

    // The lines of the parameter hint for the word (WordAtCaret, or the word the hint was opened
    // with): the loop-number and address ranges of an argument, or "0-255" and "Аргумент" after
    // a comparison. False when there is no hint.
    bool ParameterHint(const QString& word, QStringList& lines);

    // What choosing an item does to the line: the text inserted at the caret, the character
    // (blank or ".") taken off its end and typed after it, so that the next list follows, and
    // for an argument with brackets how far the caret steps back into them.
    struct Insertion
    {
        QString text;
        QChar pending;
        int caretBack = 0;
        // The parameter hint opens after the insertion, for this word (empty: no hint).
        QString hintWord;
    };
    static Insertion Insert(const QString& insert);

private:
    FormulaCatalogue* m_catalogue;
};

} // namespace nodiconf
