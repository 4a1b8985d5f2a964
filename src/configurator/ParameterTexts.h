#pragma once

#include <QString>

class TElement;

namespace nodiconf {

// What the parameter frames show of a data-sheet entry, worked out without a window.
namespace ParameterTexts {

// The object type's name ("Переменная", "Массив", ...); empty for a type without one.
QString ObjectTypeText(quint8 objectType);
// The data type's name, beginning with a line break; empty for a type without one.
QString DataTypeText(quint8 dataType);
// The type box's text: the object type's name followed by the data type's; empty when the object
// type has no name.
QString TypeText(const TElement& element);

// Whether the entry may be read from and written to the device, by its access type.
bool Readable(const TElement& element);
bool Writable(const TElement& element);
// The value may not be changed in the window (ro and const).
bool ReadOnlyValue(const TElement& element);

// The limits box: whether it is shown, its caption and its text.
struct Limits
{
    bool Shown = false;
    QString Caption;
    QString Text;
};
Limits LimitsOf(const TElement& element);
// The limits-and-default panel is shown: a default value, or limits on anything but a formula.
bool LimitsPanelShown(const TElement& element);

// The most characters the value edit takes for an entry: a string's Size, an octet string's
// twice Size (two hex digits a byte), 0 for no limit (also for a string without a size). An
// existing value longer than that is never cut: the limit is then its length.
int ValueEditLength(const TElement& element);

} // namespace ParameterTexts
} // namespace nodiconf
