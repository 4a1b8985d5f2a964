#include "untDataTransfer.h"

#include "CodePage.h"
#include "NumberText.h"
#include "RequestCodec.h"
#include "untArgTable.h"
#include "untConnection.h"
#include "untDictionary.h"
#include "untIndex.h"
#include "untNodeFile.h"
#include "untSub.h"

namespace nodiconf {

namespace {

constexpr quint8 kDataTypeOctetString = 0x0A;
// The length field has two hex digits; a formula piece and an argument-table slot are 4 bytes.
constexpr int kMaxLength = 255;
constexpr int kPieceBytes = 4;

QString hex2(int v)
{
    return NumberText::toHex(quint64(quint8(v)), 2);
}

QString hex4(int v)
{
    return NumberText::toHex(quint64(quint16(v)), 4);
}

bool isSet(const bool* flag)
{
    return flag && *flag;
}

// The index of an element's lines: an object's own, a sub-entry's object's.
quint16 indexOf(const TElement& e)
{
    return e.Kind == TElement::KindSub ? static_cast<const TSub&>(e).ParentIndex
                                       : static_cast<const TIndex&>(e).Index;
}

// The sub-index of a single value's line: 0 for an object, a sub-entry's own.
quint8 subIndexOf(const TElement& e)
{
    return e.Kind == TElement::KindSub ? static_cast<const TSub&>(e).SubIndex : 0;
}

// How the user finds the entry in the data sheet: "2001" for an object, "2001sub3" for a
// sub-entry, with its name.
QString entryName(const TElement& e)
{
    QString name = e.Kind == TElement::KindSub ? NodeFile::SubSection(indexOf(e), subIndexOf(e))
                                               : NodeFile::ObjectSection(indexOf(e));
    if (!e.ParameterName.isEmpty())
        name += QStringLiteral(" \"") + e.ParameterName + QLatin1Char('"');
    return name;
}

bool fail(QString* error, const TElement& e, const QString& what)
{
    if (error)
        *error = QStringLiteral("Параметр ") + entryName(e) + QStringLiteral(": ") + what;
    return false;
}

// Hex data of whole bytes as the line carries it (upper case); false for anything else.
bool hexBytes(const QString& text, QString& upper)
{
    if (text.size() % 2 != 0 || !NumberText::isHexDigits(text))
        return false;
    upper = text.toUpper();
    return true;
}

bool isSignedType(const TElement& e)
{
    return e.TypeMin < 0;
}

// The length field's value and the data of one element's write line.
struct Encoded
{
    int length = 0;
    QString data;
};

bool encodeInteger(const TElement& e, Encoded& out, QString* error)
{
    const auto value = NumberText::toInt64(e.ParameterValue);
    if (!value)
        return fail(error, e,
                    QStringLiteral("значение \"") + e.ParameterValue +
                        QStringLiteral("\" не является целым числом"));
    const int size = e.Size;
    if (size < 1 || size > 8)
        return fail(error, e,
                    QStringLiteral("размер целого значения ") + QString::number(size) +
                        QStringLiteral(" байт не поддерживается"));
    const qint64 v = *value;
    // Exactly Size bytes, so the device reads the number back as it was.
    if (!e.FitsInSize(v, e.ParameterValue))
        return fail(error, e,
                    QStringLiteral("значение ") + e.ParameterValue +
                        QStringLiteral(" не помещается в ") + QString::number(size) +
                        QStringLiteral(" байт"));
    const quint64 mask = size == 8 ? ~quint64(0) : (quint64(1) << (8 * size)) - 1;
    out = {size, NumberText::toHex(quint64(v) & mask, 2 * size)};
    return true;
}

bool tooLong(const TElement& e, int bytes, QString* error)
{
    return fail(error, e,
                QStringLiteral("длина ") + QString::number(bytes) +
                    QStringLiteral(" байт больше ") + QString::number(kMaxLength));
}

bool encodeOctets(const TElement& e, Encoded& out, QString* error)
{
    QString data;
    if (!hexBytes(e.ParameterValue, data))
        return fail(error, e,
                    QStringLiteral("значение \"") + e.ParameterValue +
                        QStringLiteral("\" не является чётным числом шестнадцатеричных "
                                       "цифр"));
    const int bytes = int(data.size() / 2);
    if (bytes > kMaxLength)
        return tooLong(e, bytes, error);
    if (e.Size > 0 && bytes > e.Size)
        return fail(error, e,
                    QStringLiteral("длина ") + QString::number(bytes) +
                        QStringLiteral(" байт больше допустимой ") + QString::number(e.Size));
    out = {bytes, data};
    return true;
}

bool encodeString(const TElement& e, Encoded& out, QString* error)
{
    const QString& value = e.ParameterValue;
    const QString bad = CodePage::firstUnencodableCharacter(value);
    if (!bad.isEmpty())
        return fail(error, e,
                    QStringLiteral("символ \"") + bad + QStringLiteral("\" не передаётся прибору"));
    if (value.contains(QChar(0)))
        return fail(error, e, QStringLiteral("строка содержит нулевой символ"));
    const QByteArray bytes = CodePage::encode(value);
    // The characters and the closing 0 byte.
    const int length = int(bytes.size()) + 1;
    if (length > kMaxLength)
        return tooLong(e, length, error);
    if (e.Size > 0 && bytes.size() > e.Size)
        return fail(error, e,
                    QStringLiteral("длина строки ") + QString::number(bytes.size()) +
                        QStringLiteral(" больше допустимой ") + QString::number(e.Size));
    QString data;
    for (char c : bytes)
        data += hex2(quint8(c));
    data += QStringLiteral("00");
    out = {length, data};
    return true;
}

bool encodeOther(const TElement& e, Encoded& out, QString* error)
{
    QString data;
    if (!hexBytes(e.ParameterValue, data))
        return fail(error, e,
                    QStringLiteral("значение \"") + e.ParameterValue +
                        QStringLiteral("\" не является чётным числом шестнадцатеричных "
                                       "цифр"));
    if (e.Size > kMaxLength)
        return tooLong(e, e.Size, error);
    // The length field says Size bytes; anything else would make the device read past the data
    // or take the next field for it.
    if (data.size() != 2 * e.Size)
        return fail(error, e,
                    QStringLiteral("значение \"") + e.ParameterValue +
                        QStringLiteral("\" не занимает ровно ") + QString::number(e.Size) +
                        QStringLiteral(" байт"));
    out = {e.Size, data};
    return true;
}

bool encodeValue(const TElement& element, Encoded& out, QString* error)
{
    // An entry without a data type (its section missing from the file, or cut off before the
    // type) has neither size nor form on the device: whatever was sent for it would be made up.
    if (element.DataType == 0)
        return fail(error, element, QStringLiteral("в файле не задан тип данных"));
    switch (element.ValueClass) {
    case TElement::ClassInteger:
        return encodeInteger(element, out, error);
    case TElement::ClassString:
        if (element.DataType == kDataTypeOctetString)
            return encodeOctets(element, out, error);
        return encodeString(element, out, error);
    default:
        return encodeOther(element, out, error);
    }
}

} // namespace

TDataTransfer::TDataTransfer(SerialCapture* capture, TDictionary* dictionary,
                             TProcessCtrl* processCtrl)
    : TTransferCore(std::make_unique<TConnection>(capture, TConnection::DefaultAttempts,
                                                  TConnection::PortErrorPolicy::ByRunMode,
                                                  processCtrl),
                    // After a failed line reported through OnError the port stays open.
                    Policy{false, true}),
      Dictionary(dictionary)
{
}

void TDataTransfer::Progress()
{
    // Copied first: the handler may run an event loop in which the callback is set anew.
    if (const auto onProgress = OnProgress)
        onProgress();
}

bool TDataTransfer::Send(const QStringList& list, const bool* cancel)
{
    if (!OpenPort())
        return false;
    bool ok = true;
    for (qsizetype i = 0; i < list.size() && ok && !isSet(cancel); ++i) {
        if (IsSectionBreak(list.at(i))) {
            Progress();
            continue;
        }
        const LineResult result = RunLine(list.at(i), nullptr, cancel);
        if (result == LineResult::Reported)
            return false;
        ok = result == LineResult::Sent;
    }
    ClosePort();
    return ok && !isSet(cancel);
}

bool TDataTransfer::Exchange(const QStringList& list, QStringList& answers, const bool* cancel)
{
    answers.clear();
    if (!OpenPort())
        return false;
    bool ok = true;
    qsizetype i = 0;
    while (i < list.size() && ok && !isSet(cancel)) {
        if (IsSectionBreak(list.at(i))) {
            Progress();
            ++i;
            continue;
        }
        // On a cancel the link returns success and its previous answer is kept once more.
        const LineResult result = RunLine(list.at(i), &answers, cancel);
        if (result == LineResult::Reported)
            return false;
        ok = result == LineResult::Sent;
        if (ok && GroupEnds(answers.last()))
            i = GroupEnd(list, i);
        ++i;
    }
    ClosePort();
    return ok && !isSet(cancel);
}

qsizetype TDataTransfer::GroupEnd(const QStringList& list, qsizetype i)
{
    // The rest of the group up to its section break. Only lines of the answered object are a
    // group's: an answer that looks like an end mark outside a group skips nothing.
    const QString object = RequestCodec::IndexField(list.at(i));
    qsizetype end = i + 1;
    while (end < list.size() && !IsSectionBreak(list.at(end))) {
        if (RequestCodec::IndexField(list.at(end)) != object)
            return i;
        ++end;
    }
    if (end >= list.size())
        return i;
    // Each skipped line counts for the progress; the section break does not.
    for (qsizetype k = i + 1; k < end; ++k)
        Progress();
    return end;
}

bool TDataTransfer::EncodeValue(const TElement& element, QString& text, QString* error)
{
    Encoded encoded;
    if (!encodeValue(element, encoded, error))
        return false;
    text = RequestCodec::LengthAndData(encoded.length, encoded.data);
    return true;
}

bool TDataTransfer::DecodeValue(TElement& element, const QString& data)
{
    switch (element.ValueClass) {
    case TElement::ClassInteger: {
        const auto value = NumberText::toInt64(QStringLiteral("0x") + data);
        if (data.isEmpty() || !value)
            return false;
        if (!isSignedType(element)) {
            element.ParameterValue = QStringLiteral("0x") + data;
            return true;
        }
        // The answer's bytes are a two's complement number of their own width.
        const int bits = int(data.size()) * 4;
        qint64 v = *value;
        if (bits < 64 && (quint64(v) >> (bits - 1)) & 1)
            v = qint64(quint64(v) | (~quint64(0) << bits));
        element.ParameterValue = NumberText::fromInt(v);
        return true;
    }
    case TElement::ClassString:
        if (element.DataType != kDataTypeOctetString) {
            QByteArray bytes;
            for (qsizetype i = 0; i < data.size(); i += 2) {
                const auto pair = NumberText::toInt64(QStringLiteral("0x") + data.mid(i, 2));
                if (!pair)
                    return false;
                if (*pair == 0)
                    break;
                bytes.append(char(*pair));
            }
            element.ParameterValue = CodePage::decode(bytes);
            return true;
        }
        element.ParameterValue = data;
        return true;
    default:
        element.ParameterValue = data;
        return true;
    }
}

bool TDataTransfer::AddReadRequests(const TElement* element, QStringList& list,
                                    QString* error) const
{
    if (!element)
        return true;
    QStringList lines;
    if (!element->IsContainer()) {
        if (element->DataType == TElement::DataTypeArgTable)
            return true;
        const quint16 index = indexOf(*element);
        if (element->DataType == TElement::DataTypeFormula) {
            for (int p = 1; p <= element->Size && p <= TElement::MaxSubPosition; ++p)
                lines << RequestLine(CommandRead, index, quint8(p), kPieceBytes);
            lines << SectionBreak();
        } else {
            if (element->Size > kMaxLength)
                return tooLong(*element, element->Size, error);
            lines << RequestLine(CommandRead, index, subIndexOf(*element), element->Size);
        }
    } else if (element->Kind == TElement::KindIndex) {
        const auto* object = static_cast<const TIndex*>(element);
        for (int j = 0; j < object->SubCount(); ++j) {
            const TSub* sub = object->GetSub(j);
            // Sub-index 0 holds the number of entries and is never read.
            if (sub->SubIndex == 0 || sub->SubIndex > TElement::MaxSubPosition || sub->Hidden)
                continue;
            if (sub->Size > kMaxLength)
                return tooLong(*sub, sub->Size, error);
            lines << RequestLine(CommandRead, object->Index, sub->SubIndex, sub->Size);
        }
    }
    list += lines;
    return true;
}

bool TDataTransfer::AddWriteRequests(const TElement* element, QStringList& list,
                                     QString* error) const
{
    if (!element)
        return true;
    QStringList lines;
    if (!element->IsContainer()) {
        if (element->DataType == TElement::DataTypeArgTable)
            return true;
        const quint16 index = indexOf(*element);
        if (element->DataType == TElement::DataTypeFormula) {
            const QList<int>& code = element->FormulaCode;
            const int pieces = int((code.size() + 1) / 2);
            if (pieces > TElement::MaxFormulaPieces ||
                (element->Size > 0 && pieces > element->Size))
                return fail(error, *element,
                            QStringLiteral("код формулы из ") + QString::number(code.size()) +
                                QStringLiteral(" слов не помещается в прибор"));
            for (int w : code)
                if (w < 0 || w > 0xFFFF)
                    return fail(error, *element,
                                QStringLiteral("слово кода формулы ") + QString::number(w) +
                                    QStringLiteral(" не помещается в 2 байта"));
            for (int p = 1; p <= pieces; ++p) {
                QString piece = hex4(code.at(2 * (p - 1)));
                if (2 * p - 1 < code.size())
                    piece += hex4(code.at(2 * p - 1));
                lines << RequestLine(CommandWrite, index, quint8(p), piece.size() / 2, piece);
            }
        } else {
            Encoded value;
            if (!encodeValue(*element, value, error))
                return false;
            lines << RequestLine(CommandWrite, index, subIndexOf(*element), value.length,
                                 value.data);
        }
    } else if (element->Kind == TElement::KindIndex) {
        const auto* object = static_cast<const TIndex*>(element);
        for (int j = 0; j < object->SubCount(); ++j) {
            const TSub* sub = object->GetSub(j);
            if (sub->SubIndex == 0 || sub->SubIndex > TElement::MaxSubPosition || sub->Hidden ||
                sub->IsReadOnly())
                continue;
            Encoded value;
            if (!encodeValue(*sub, value, error))
                return false;
            lines << RequestLine(CommandWrite, object->Index, sub->SubIndex, value.length,
                                 value.data);
        }
    }
    list += lines;
    return true;
}

void TDataTransfer::AddArgTableReadRequests(const TArgTable& table, QStringList& list) const
{
    // A data sheet without a table object has no table on the device: object 0000 is no table.
    if (table.ObjectIndex == 0)
        return;
    for (int s = 0; s < table.SlotCount; ++s)
        list << RequestLine(CommandRead, table.ObjectIndex, quint8(s + 1), kPieceBytes);
    list << SectionBreak();
}

bool TDataTransfer::AddArgTableWriteRequests(const TArgTable& table, QStringList& list,
                                             QString* error) const
{
    // Formulas without a table object cannot be written: their operands name slots of a table
    // the device does not hold, and object 0000 must never be written to.
    if (table.ObjectIndex == 0) {
        if (error)
            *error = QStringLiteral("В файле нет объекта таблицы аргументов");
        return false;
    }
    QStringList lines;
    for (int s = 0; s < table.SlotCount; ++s) {
        const QString text = table.GetArgument(s).Text;
        QString data;
        if (text.size() != 2 * kPieceBytes || !hexBytes(text, data)) {
            if (error)
                *error = QStringLiteral("Аргумент ") + QString::number(s + 1) +
                         QStringLiteral(" таблицы аргументов \"") + text +
                         QStringLiteral("\" не является восемью шестнадцатеричными цифрами");
            return false;
        }
        lines << RequestLine(CommandWrite, table.ObjectIndex, quint8(s + 1), kPieceBytes, data);
        // The device takes the first free slot as the end of the table: a used slot after it
        // would never reach the device while its formulas name it.
        if (TArgTable::IsFreeText(data)) {
            for (int u = s + 1; u < table.SlotCount; ++u) {
                if (!TArgTable::IsFreeText(table.GetArgument(u).Text)) {
                    if (error)
                        *error = QStringLiteral("Аргумент ") + QString::number(u + 1) +
                                 QStringLiteral(" таблицы аргументов занят, но следует за "
                                                "свободным аргументом ") +
                                 QString::number(s + 1);
                    return false;
                }
            }
            break;
        }
    }
    list += lines;
    return true;
}

bool TDataTransfer::GroupEnds(const QString& answer) const
{
    quint16 index = 0;
    quint8 subIndex = 0, length = 0;
    QString data;
    if (!Dictionary || !ParseAnswer(answer, index, data, length, subIndex))
        return false;
    const TIndex* object = Dictionary->FindIndex(index);
    if (!object)
        return false;
    if (object->DataType == TElement::DataTypeArgTable)
        return TArgTable::IsFreeText(data);
    if (object->DataType == TElement::DataTypeFormula) {
        for (qsizetype k = 0; k + 4 <= data.size(); k += 4)
            if (data.mid(k, 4) == QLatin1String("FFFF"))
                return true;
    }
    return false;
}

TSub* TDataTransfer::FindSub(const TIndex& object, quint8 subIndex)
{
    for (int j = 0; j < object.SubCount(); ++j)
        if (object.GetSub(j)->SubIndex == subIndex)
            return object.GetSub(j);
    return nullptr;
}

TElement* TDataTransfer::FindAnswerElement(const QString& answer) const
{
    quint16 index = 0;
    quint8 subIndex = 0, length = 0;
    QString data;
    if (!Dictionary || !ParseAnswer(answer, index, data, length, subIndex))
        return nullptr;
    TIndex* object = Dictionary->FindIndex(index);
    if (!object)
        return nullptr;
    if (object->IsContainer())
        return FindSub(*object, subIndex);
    return object;
}

} // namespace nodiconf
