/*
 * Turns a parameter element's attributes into the texts and switches of the parameter panel. The
 * type caption is the object type's name with the data type's name on a line under it. The access
 * type decides readability and writability. The limits caption, the limits text and whether the
 * limits panel shows follow the value class and data type. ValueEditLength gives the length the
 * value editor accepts. Codes without a name give empty text.
 */
#include "ParameterTexts.h"

#include "untElement.h"

#include <algorithm>

namespace nodiconf::ParameterTexts {

namespace {

// The one data type whose edit length is twice the element size.
constexpr quint8 kDataTypeOctetString = 0x0A;

} // namespace

QString ObjectTypeText(quint8 objectType)
{
    switch (objectType) {
    case 0:
        return QStringLiteral("Пустой");
    case 2:
        return QStringLiteral("Домен");
    case 5:
        return QStringLiteral("Определение типа");
    case 6:
        return QStringLiteral("Определение структуры");
    case 7:
        return QStringLiteral("Переменная");
    case 8:
        return QStringLiteral("Массив");
    case 9:
        return QStringLiteral("Запись");
    // Codes 1, 3 and 4, and any unlisted code, have no name; TypeText then shows nothing.
    default:
        return {};
    }
}

QString DataTypeText(quint8 dataType)
{
    const auto integer = [](const char* kind, int bits) {
        // Integer texts are the kind and its bit count on a new line, such as "\nЦелое со знаком
        // (16 бит)" for 0x03.
        return QStringLiteral("\n%1 (%2 бит)").arg(QString::fromUtf8(kind)).arg(bits);
    };
    const char* const signedInt = "Целое со знаком";
    const char* const unsignedInt = "Целое без знака";
    switch (dataType) {
    case 0x01:
        return QStringLiteral("\nЛогическое");
    case 0x02:
        return integer(signedInt, 8);
    case 0x03:
        return integer(signedInt, 16);
    case 0x04:
        return integer(signedInt, 32);
    case 0x10:
        return integer(signedInt, 24);
    case 0x12:
        return integer(signedInt, 40);
    case 0x13:
        return integer(signedInt, 48);
    case 0x14:
        return integer(signedInt, 56);
    case 0x15:
        return integer(signedInt, 64);
    case 0x05:
        return integer(unsignedInt, 8);
    case 0x06:
        return integer(unsignedInt, 16);
    case 0x07:
        return integer(unsignedInt, 32);
    case 0x16:
        return integer(unsignedInt, 24);
    case 0x18:
        return integer(unsignedInt, 40);
    case 0x19:
        return integer(unsignedInt, 48);
    case 0x1A:
        return integer(unsignedInt, 56);
    case 0x1B:
        return integer(unsignedInt, 64);
    case 0x08:
        return QStringLiteral("\nДействительное (32 бит)");
    case 0x11:
        return QStringLiteral("\nдействительное (64 бит)");
    case 0x09:
        return QStringLiteral("\nСтрока видимых символов");
    case 0x0A:
        return QStringLiteral("\nСтрока");
    case 0x0B:
        return QStringLiteral("\nСтрока в формате Unicode");
    case 0x0C:
        return QStringLiteral("\nВремя");
    case 0x0D:
        return QStringLiteral("\nРазница во времени");
    case 0x0F:
        return QStringLiteral("\nДомен");
    case TElement::DataTypeArgTable:
        return QStringLiteral("\nТаблица аргументов");
    case TElement::DataTypeFormula:
        return QStringLiteral("\nФормула");
    default:
        return {};
    }
}

QString TypeText(const TElement& element)
{
    const QString objectType = ObjectTypeText(element.ObjectType);
    // An unnamed object type hides the data type too. An unnamed data type leaves the object type
    // alone. Object type 7 with data type 0x01 gives "Переменная\nЛогическое".
    return objectType.isEmpty() ? objectType : objectType + DataTypeText(element.DataType);
}

bool Readable(const TElement& element)
{
    // Access types 3, 4 and 5 are both readable and writable, 2 is writable only, and 1 and 6 are
    // readable only; 0 and other values are neither.
    switch (element.AccessType) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
        return true;
    default:
        return false;
    }
}

bool Writable(const TElement& element)
{
    return element.AccessType >= 2 && element.AccessType <= 5;
}

bool ReadOnlyValue(const TElement& element)
{
    // True exactly for the readable access types that are not writable.
    return element.AccessType == 1 || element.AccessType == 6;
}

Limits LimitsOf(const TElement& element)
{
    Limits limits;
    // Shown depends only on the limit strings; the caption and text below are filled either way.
    limits.Shown = !element.LowLimit.isEmpty() || !element.HighLimit.isEmpty();
    // The string class is checked first, so a string-class element shows its size even with the
    // formula data type. Otherwise LowValue 0 and HighValue 100 give "0 - 100".
    if (element.ValueClass == TElement::ClassString) {
        limits.Caption = QStringLiteral(" Максимальная длинна ");
        limits.Text = QString::number(element.Size);
    } else if (element.DataType == TElement::DataTypeFormula) {
        limits.Caption = QStringLiteral(" Максимум лексем ");
        limits.Text = QString::number(element.HighValue);
    } else {
        limits.Caption = QStringLiteral(" Диапазон допустимых значений ");
        limits.Text = QString::number(element.LowValue) + QStringLiteral(" - ") +
                      QString::number(element.HighValue);
    }
    return limits;
}

bool LimitsPanelShown(const TElement& element)
{
    // A default value alone shows the panel; limit strings show it only when the data type is not
    // the formula type.
    return !element.DefaultValue.isEmpty() ||
           ((!element.LowLimit.isEmpty() || !element.HighLimit.isEmpty()) &&
            element.DataType != TElement::DataTypeFormula);
}

int ValueEditLength(const TElement& element)
{
    // Non-string values, and strings of size 0, give 0.
    if (element.ValueClass != TElement::ClassString || element.Size == 0)
        return 0;
    const int limit = element.DataType == kDataTypeOctetString ? 2 * element.Size : element.Size;
    // The length never falls below the displayed current value. Size 8 of the kDataTypeOctetString
    // type gives 16, and a 20-character value raises it to 20.
    return std::max(limit, int(element.DisplayValue(element.ParameterValue).size()));
}

} // namespace nodiconf::ParameterTexts
