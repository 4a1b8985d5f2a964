#pragma once

#include "FormulaLanguage.h"

#include <QList>
#include <QString>

class TArgTable;

namespace nodiconf {

// Trying a compiled formula with values the user makes up: every argument of the formula gets a
// trial value in its argument-table slot (0 or 1 for a logical argument, 0-255 for a numeric one)
// and the code is run over them. Trial values live only in memory: they are never sent to a
// device, never saved and never compared.

// One argument of a formula as the emulator lists it.
struct EmulatorArgument
{
    QString name;
    int slot = 0;
    bool numeric = false;
};

// The arguments of the code, one per slot in the order the slots first appear; number constants
// and arguments the catalogue cannot name back are left out.
QList<EmulatorArgument> EmulatorArguments(const QList<int>& code, const TArgTable& table,
                                          const Formula::DecodeFunction& decode);

// The truth of the code for the table's trial values: a stack machine over the postfix code.
// "Истина" and "Ложь" decide at once; an operator short of operands takes 0 for each one missing;
// the formula is true when exactly one value is left and it is not 0.
bool EvaluateFormula(const QList<int>& code, const TArgTable& table);

} // namespace nodiconf
