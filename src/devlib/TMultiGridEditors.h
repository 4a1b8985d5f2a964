#pragma once

#include <QString>

class QWidget;

// Helpers of the typed-cell grid's in-place editors.
namespace MultiGridEditors {

// An edit mask of the class library ("mask;save literals;blank", the last two fields optional)
// as a Qt input mask, and whether the edit's text keeps the mask's literal characters.
struct EditMaskParts
{
    QString qtMask;
    bool saveLiterals = true;
};

EditMaskParts toQtInputMask(const QString& classMask);
// The text of a masked edit without the mask's literal characters and blanks.
QString stripMaskLiterals(const QString& mask, const QString& shown);
// Whether w is owner or lies inside it.
bool insideOf(const QWidget* owner, const QWidget* w);

} // namespace MultiGridEditors
