/*
 * Turns a data type code into an entry's range, byte size and value class, and keeps the entry's
 * limit and default texts in step with them. SetDataType must run first, because the limit and
 * default setters branch on the value class and fall back to the type's range. SetDefaultValue
 * falls back to the low limit, so SetLowLimit must come before it; Assign and the data sheet
 * reader keep that order. Integer-class limits and defaults are stored as texts rewritten from
 * their numbers, while other classes keep their text. Access codes map to and from their short
 * texts, and FitsInSize checks a value against the entry's byte size.
 */
#include "untElement.h"

#include "NumberText.h"

#include <limits>
#include <optional>

namespace {

struct TypeInfo
{
    qint64 min;
    qint64 max;
    quint16 size;
    quint8 valueClass;
};

// Unknown codes, 0 among them, give class Other with size 0 and range 0..0, so FitsInSize rejects
// every value for them.
TypeInfo typeInfo(quint8 code)
{
    constexpr quint8 I = TElement::ClassInteger;
    constexpr quint8 S = TElement::ClassString;
    constexpr quint8 O = TElement::ClassOther;
    switch (code) {
    case 0x01:
        return {0, 1, 1, I};
    case 0x02:
        return {-128, 127, 1, I};
    case 0x03:
        return {-32768, 32767, 2, I};
    case 0x04:
        return {-2147483648LL, 2147483647LL, 4, I};
    case 0x05:
        return {0, 255, 1, I};
    case 0x06:
        return {0, 65535, 2, I};
    case 0x07:
        return {0, 4294967295LL, 4, I};
    case 0x08:
        return {0, 0, 4, O};
    case 0x09:
    case 0x0A:
    case 0x0B:
        return {0, 0, 0, S};
    // The device keeps times of day and time differences in 4 bytes.
    case 0x0C:
    case 0x0D:
        return {0, 0, 4, O};
    case 0x0F:
        return {0, 0, 8, O};
    case 0x10:
        return {-8388608LL, 8388607LL, 3, I};
    case 0x11:
        return {0, 0, 8, O};
    case 0x12:
        return {-549755813888LL, 549755813887LL, 5, I};
    case 0x13:
        return {-140737488355328LL, 140737488355327LL, 6, I};
    case 0x14:
        return {-(1LL << 55), (1LL << 55) - 1, 7, I};
    case 0x15:
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 8, I};
    case 0x16:
        return {0, 16777215LL, 3, I};
    case 0x18:
        return {0, 1099511627775LL, 5, I};
    case 0x19:
        return {0, 281474976710655LL, 6, I};
    case 0x1A:
        return {0, 72057594037927935LL, 7, I};
    // Values are 64-bit signed throughout, so the largest UNSIGNED64 is 2^63 - 1.
    case 0x1B:
        return {0, std::numeric_limits<qint64>::max(), 8, I};
    default:
        return {0, 0, 0, O};
    }
}

std::optional<qint64> number(const QString& text)
{
    return NumberText::toInt64(text);
}

} // namespace

TElement::TElement(quint8 kind) : Kind(kind) {}

TElement::~TElement() = default;

void TElement::SetDataType(quint8 code)
{
    const TypeInfo t = typeInfo(code);
    DataType = code;
    TypeMin = t.min;
    TypeMax = t.max;
    Size = t.size;
    ValueClass = t.valueClass;
}

// For integer types a text that is no number becomes the type's minimum, and the text is rewritten
// from the number; for code 0x03 the text "x" gives LowValue -32768 and LowLimit "-32768".
void TElement::SetLowLimit(const QString& text)
{
    if (ValueClass == ClassInteger) {
        LowValue = number(text).value_or(TypeMin);
        LowLimit = NumberText::fromInt(LowValue);
        return;
    }
    LowLimit = text;
}

// String types take the high limit as their byte length (0 when it is no number) and copy it into
// HighValue; other classes apart from formulas keep only the text.
void TElement::SetHighLimit(const QString& text)
{
    const std::optional<qint64> n = number(text);
    if (ValueClass == ClassInteger) {
        HighValue = n.value_or(TypeMax);
        HighLimit = NumberText::fromInt(HighValue);
        return;
    }
    HighLimit = text;
    if (ValueClass == ClassString) {
        Size = n ? quint16(*n) : quint16(0);
        HighValue = Size;
        return;
    }
    if (DataType == DataTypeFormula && n) {
        // The text is the formula's capacity in bytes: whole 4-byte sub-entries, and the last
        // position of a 16-bit code word.
        Size = quint16(*n / 4 + (*n % 4 != 0 ? 1 : 0));
        HighValue = *n / 2 - 1;
    }
}

// An integer default that is no number takes the low limit, which is why the low limit must be set
// first.
void TElement::SetDefaultValue(const QString& text)
{
    if (ValueClass == ClassInteger) {
        DefaultValue = NumberText::fromInt(number(text).value_or(LowValue));
        return;
    }
    DefaultValue = text;
}

// Case does not matter; any other text gives 0, which AccessText turns back into an empty text
// that the writer leaves out.
quint8 TElement::ParseAccess(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("ro"))
        return 1;
    if (t == QLatin1String("wo"))
        return 2;
    if (t == QLatin1String("rw"))
        return 3;
    if (t == QLatin1String("rwr"))
        return 4;
    if (t == QLatin1String("rww"))
        return 5;
    if (t == QLatin1String("const"))
        return 6;
    return 0;
}

bool TElement::FitsInSize(qint64 value, const QString& text) const
{
    // String and unknown types, whose size is 0 or may exceed 8, fail here.
    if (Size < 1 || Size > 8)
        return false;
    const int bits = 8 * Size;
    // The 8-byte case is decided first so that no shift by 63 or 64 bits is evaluated; a 2-byte
    // signed type accepts -32768 to 32767.
    if (TypeMin < 0)
        return bits == 64 ||
               (value >= -(qint64(1) << (bits - 1)) && value <= (qint64(1) << (bits - 1)) - 1);
    // "-0" is a number, but no unsigned one; "-1" would pass as the pattern of eight bytes.
    for (const QChar c : text) {
        // Leading blanks are skipped; the first other character decides.
        if (c == QLatin1Char('-'))
            return false;
        if (!c.isSpace())
            break;
    }
    // A 1-byte unsigned type accepts 0 to 255.
    return bits == 64 || (value >= 0 && value <= (qint64(1) << bits) - 1);
}

QString TElement::AccessText(quint8 code)
{
    switch (code) {
    case 1:
        return QStringLiteral("ro");
    case 2:
        return QStringLiteral("wo");
    case 3:
        return QStringLiteral("rw");
    case 4:
        return QStringLiteral("rwr");
    case 5:
        return QStringLiteral("rww");
    case 6:
        return QStringLiteral("const");
    default:
        return {};
    }
}

QString TElement::ToDecimal(const QString& text)
{
    // A text that is no number comes back unchanged.
    const std::optional<qint64> n = number(text);
    return n ? NumberText::fromInt(*n) : text;
}

QString TElement::DisplayValue(const QString& valueText) const
{
    return ValueClass == ClassInteger ? ToDecimal(valueText) : valueText;
}

// Kind stays as constructed. Values go through the setters, so range, size and numeric limits are
// recomputed from the source's texts rather than copied, with the default set last.
void TElement::Assign(const TElement& source)
{
    if (&source == this)
        return;
    Loaded = source.Loaded;
    Hidden = source.Hidden;
    FormulaCode = source.FormulaCode;
    ObjectType = source.ObjectType;
    SetDataType(source.DataType);
    AccessType = source.AccessType;
    PDOMapping = source.PDOMapping;
    ParameterName = source.ParameterName;
    SetHighLimit(source.HighLimit);
    SetLowLimit(source.LowLimit);
    SetDefaultValue(source.DefaultValue);
    ParameterValue = source.ParameterValue;
    Denotation = source.Denotation;
    SpareText = source.SpareText;
}

bool TElement::SameAs(const TElement& other) const
{
    // Range, size and numeric limits are not compared; they follow from DataType and the compared
    // texts.
    return Kind == other.Kind && Loaded == other.Loaded && Hidden == other.Hidden &&
           FormulaCode == other.FormulaCode && ObjectType == other.ObjectType &&
           DataType == other.DataType && AccessType == other.AccessType &&
           PDOMapping == other.PDOMapping && ParameterName == other.ParameterName &&
           HighLimit == other.HighLimit && LowLimit == other.LowLimit &&
           DefaultValue == other.DefaultValue && ParameterValue == other.ParameterValue &&
           Denotation == other.Denotation && SpareText == other.SpareText;
}
