#include "ReplyDecoder.h"

#include "FormulaLanguage.h"
#include "NumberText.h"
#include "RequestCodec.h"
#include "untArgTable.h"
#include "untDataTransfer.h"
#include "untDictionary.h"
#include "untIndex.h"
#include "untSub.h"

#include <algorithm>

namespace nodiconf {

namespace {

// The slot of the table that an operand word names, or -1 for a word that names none: the
// formula language's operands are 0x100 + slot, and a code read from a device may hold any word.
int operandSlot(const TArgTable& table, int word)
{
    if (word < Formula::OperandBase || word == Formula::EndOfCode)
        return -1;
    const int slot = word - Formula::OperandBase;
    return slot < table.SlotCount ? slot : -1;
}

// Gives the slot that an operand word names one more reference; a word that names none counts
// nowhere.
void addReference(TArgTable& table, int word)
{
    const int slot = operandSlot(table, word);
    if (slot >= 0)
        table.SetRefCount(slot, table.GetArgument(slot).RefCount + 1);
}

// Every slot's reference count becomes the number of operands that the formulas' codes hold
// for it, up to each code's end mark.
void countReferences(TDictionary& dictionary)
{
    TArgTable& table = *dictionary.ArgTable;
    QList<int> counts(TArgTable::MaxSlots, 0);
    for (int i = 0; i < dictionary.Count(); ++i) {
        const TIndex* o = dictionary.GetIndex(i);
        if (o->DataType != TElement::DataTypeFormula)
            continue;
        for (int w : o->FormulaCode) {
            if (w == Formula::EndOfCode)
                break;
            if (const int slot = operandSlot(table, w); slot >= 0)
                ++counts[slot];
        }
    }
    for (int s = 0; s < table.SlotCount; ++s)
        table.SetRefCount(s, counts[s]);
}

} // namespace

TReplyDecoder::TReplyDecoder(TDictionary& dictionary, ArgumentDecoder decodeArgument,
                             ErrorSink onError, ArgumentEncoder encodeArgument)
    : m_dictionary(dictionary), m_decodeArgument(std::move(decodeArgument)),
      m_onError(std::move(onError)), m_encodeArgument(std::move(encodeArgument))
{
}

void TReplyDecoder::error(const QString& text, const TElement* element)
{
    if (m_onError)
        m_onError(text, element);
}

bool TReplyDecoder::DecodeReplies(const QStringList& answers)
{
    // The table is emptied only when it is read; its counts then come from the formulas read
    // with it, or, when none was, from the formulas' present codes.
    bool tableRead = false;
    bool formulasRead = false;
    for (const QString& answer : answers) {
        RequestCodec::Answer fields;
        if (RequestCodec::Split(answer, fields) != RequestCodec::AnswerFault::None)
            continue;
        const TIndex* object = m_dictionary.FindIndex(fields.Index);
        if (!object)
            continue;
        if (object->DataType == TElement::DataTypeArgTable)
            tableRead = true;
        else if (object->DataType == TElement::DataTypeFormula)
            formulasRead = true;
    }
    if (tableRead)
        m_dictionary.ArgTable->Reset();

    bool ok = true;
    QList<TIndex*> formulasBegun;
    for (const QString& answer : answers) {
        if (!DecodeReply(answer))
            ok = false;
        RequestCodec::Answer fields;
        if (RequestCodec::Split(answer, fields) == RequestCodec::AnswerFault::None &&
            fields.Sub == 1)
            if (TIndex* object = m_dictionary.FindIndex(fields.Index);
                object && object->DataType == TElement::DataTypeFormula &&
                !formulasBegun.contains(object))
                formulasBegun << object;
    }
    // A formula whose reading began but never reached its end (pieces answered without data)
    // would keep its old text with the code emptied: a decoding error, so nothing is saved.
    for (TIndex* object : std::as_const(formulasBegun)) {
        if (!object->Loaded)
            continue;
        object->Loaded = false;
        error(QStringLiteral("Ошибка декодирования формулы"), object);
        ok = false;
    }

    if (tableRead && !formulasRead)
        countReferences(m_dictionary);
    return ok;
}

bool TReplyDecoder::decodeFormulaPiece(TIndex& object, quint8 subIndex, const QString& data)
{
    if (subIndex == 1) {
        object.FormulaCode.clear();
        object.Loaded = true;
    }
    // A piece behind the formula's end mark.
    if (!object.Loaded)
        return true;
    TArgTable& table = *m_dictionary.ArgTable;
    // No more pieces are asked for than a sub-index can count.
    const int lastPiece = std::min<int>(object.Size, TElement::MaxFormulaPieces);
    const qsizetype words = data.size() / 4;
    for (qsizetype k = 0; k < words; ++k) {
        const QString digits = data.mid(4 * k, 4);
        if (!NumberText::isHexDigits(digits)) {
            object.Loaded = false;
            error(QStringLiteral("Нарушение целостности формулы при передаче"), &object);
            return false;
        }
        const int word = digits.toInt(nullptr, 16);
        object.FormulaCode.append(word);
        // Collecting ends at the end mark, or at the first word of the last piece: the device
        // may keep a filler word behind it, which is no part of the code.
        const bool last = word == Formula::EndOfCode || subIndex >= lastPiece;
        addReference(table, word);
        if (!last)
            continue;
        object.Loaded = false;
        // A code that ends with its last piece is closed as a compiled code is, so that it
        // compares equal to the code its formula compiles to.
        if (word != Formula::EndOfCode)
            object.FormulaCode.append(Formula::EndOfCode);
        QString decoded;
        const bool ok =
            Formula::DecodeFormula(object.FormulaCode, table, m_decodeArgument, decoded) &&
            (!m_encodeArgument ||
             Formula::ReadsBackAsCompiled(object.FormulaCode, decoded, table, m_encodeArgument));
        if (!ok) {
            error(QStringLiteral("Ошибка декодирования формулы"), &object);
            return false;
        }
        object.ParameterValue = decoded.trimmed();
        return true;
    }
    return true;
}

bool TReplyDecoder::DecodeReply(const QString& answer)
{
    RequestCodec::Answer fields;
    const RequestCodec::AnswerFault fault = RequestCodec::Split(answer, fields);
    if (fault == RequestCodec::AnswerFault::Unreadable)
        return false;
    TIndex* object = m_dictionary.FindIndex(fields.Index);
    if (!object)
        return false;
    const QString decodingError = QStringLiteral("Ошибка декодирования параметра");
    // The length field announces more data than the answer holds: no value of this object.
    if (fault == RequestCodec::AnswerFault::CutShort) {
        error(decodingError, object);
        return false;
    }
    const quint8 sub = fields.Sub;
    const QString& data = fields.Data;

    if (object->DataType == TElement::DataTypeArgTable) {
        TArgTable& table = *m_dictionary.ArgTable;
        const QString slotText = data.isEmpty() ? TArgTable::FreeText() : data.toUpper();
        if (sub < 1 || sub > table.SlotCount || slotText.size() != 8 ||
            !NumberText::isHexDigits(slotText)) {
            error(decodingError, object);
            return false;
        }
        table.SetText(sub - 1, slotText);
        return true;
    }
    if (object->DataType == TElement::DataTypeFormula)
        return decodeFormulaPiece(*object, sub, data);

    // Sub-entries are found by their sub-index; one that the data sheet lacks is no value.
    TElement* element = object;
    if (sub != 0) {
        element = TDataTransfer::FindSub(*object, sub);
        if (!element) {
            error(decodingError, object);
            return false;
        }
    }
    if (!TDataTransfer::DecodeValue(*element, data)) {
        error(decodingError, element);
        return false;
    }
    return true;
}

} // namespace nodiconf
