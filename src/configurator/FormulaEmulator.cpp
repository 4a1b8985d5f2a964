/*
 * Lists and runs a compiled formula against the argument table. Code values at or above
 * OperandBase are operands whose low byte is an argument-table slot, lower values are operators,
 * and EndOfCode stops both walks. EmulatorArguments names each slot through the decode callback.
 * EvaluateFormula pushes the slot's Value, or for a number-text slot the constant held in its
 * digits.
 */
#include "FormulaEmulator.h"

#include "NumberText.h"
#include "untArgTable.h"

#include <QSet>

namespace nodiconf {

QList<EmulatorArgument> EmulatorArguments(const QList<int>& code, const TArgTable& table,
                                          const Formula::DecodeFunction& decode)
{
    QList<EmulatorArgument> arguments;
    // Only accepted slots are recorded, so a slot that was skipped is decoded again each time it
    // recurs.
    QSet<int> seen;
    for (int value : code) {
        if (value == Formula::EndOfCode)
            break;
        if (value < Formula::OperandBase)
            continue;
        const int slot = value & 0xFF;
        if (seen.contains(slot))
            continue;
        const QString text = table.GetArgument(slot).Text;
        QString name;
        if (Formula::IsNumberText(text) || !decode || !decode(text, name))
            continue;
        // A name the catalogue gives as a number is a constant, not an argument.
        if (NumberText::toInt32(name).has_value())
            continue;
        seen.insert(slot);
        arguments.append(EmulatorArgument{name, slot, Formula::IsNumericArgument(text)});
    }
    return arguments;
}

bool EvaluateFormula(const QList<int>& code, const TArgTable& table)
{
    QList<int> stack;
    // An empty stack gives 0, which is how an operator short of operands takes 0 for each missing
    // one.
    auto pop = [&stack] { return stack.isEmpty() ? 0 : stack.takeLast(); };
    for (int value : code) {
        if (value == Formula::EndOfCode)
            break;
        if (value == Formula::OpTrue)
            return true;
        if (value == Formula::OpFalse)
            return false;
        if (value < Formula::OperandBase) {
            const int right = pop();
            // OpNot takes only one operand; left stays 0 and is not used.
            const int left = value == Formula::OpNot ? 0 : pop();
            switch (value) {
            case Formula::OpAnd:
                stack.append(left & right);
                break;
            case Formula::OpOr:
                stack.append(left | right);
                break;
            case Formula::OpXor:
                stack.append(left ^ right);
                break;
            // left is the operand pushed first, so the postfix "a b <" tests a < b.
            case Formula::OpLess:
                stack.append(left < right ? 1 : 0);
                break;
            case Formula::OpGreater:
                stack.append(left > right ? 1 : 0);
                break;
            case Formula::OpNot:
                stack.append(right == 0 ? 1 : 0);
                break;
            // An unknown operator code has already popped its operands and pushes nothing.
            default:
                break;
            }
            continue;
        }
        const TArgTable::TArgument argument = table.GetArgument(value & 0xFF);
        if (Formula::IsNumberText(argument.Text))
            stack.append(NumberText::toInt32Def(QLatin1String("$") + argument.Text.mid(6, 2), 0));
        else
            stack.append(argument.Value);
    }
    // Example: two operands with no operator leave two values on the stack, and the formula is
    // false.
    return stack.size() == 1 && stack.first() != 0;
}

} // namespace nodiconf
