/*
 * Manages the slots of TArgTable, which are shared by their text through reference counts.
 * Allocate adds a reference and Release gives one back; a slot whose count reaches zero returns to
 * the free text. Only the first SlotCount slots, as set by SetSize, take part in any operation.
 */
#include "untArgTable.h"

#include <algorithm>

TArgTable::TArgTable() = default;

TArgTable::TArgument TArgTable::GetArgument(int slot) const
{
    // A slot outside the table gives a default argument: free text, no references and value 0.
    if (!inTable(slot))
        return TArgument{};
    return m_slots[size_t(slot)];
}

void TArgTable::SetSize(quint16 sizeBytes)
{
    SizeBytes = sizeBytes;
    // The slot count is 8 bits wide and the table has 255 slots: a size of 1024 bytes or more
    // gives the whole table instead of wrapping to a few slots.
    SlotCount = quint8(std::min(sizeBytes / 4, MaxSlots));
}

bool TArgTable::Allocate(const QString& text, int& slot)
{
    int firstFree = -1;
    // One pass both looks for a slot in use that holds the same text and remembers the lowest free
    // slot. A text equal to a free slot's is never shared, because free slots have no references.
    for (int s = 0; s < SlotCount; ++s) {
        TArgument& a = m_slots[size_t(s)];
        if (a.RefCount > 0 && a.Text == text) {
            ++a.RefCount;
            slot = s;
            return true;
        }
        if (firstFree < 0 && a.RefCount == 0)
            firstFree = s;
    }
    if (firstFree < 0)
        return false;
    TArgument& a = m_slots[size_t(firstFree)];
    a.Text = text;
    a.RefCount = 1;
    slot = firstFree;
    return true;
}

void TArgTable::Release(int slot)
{
    if (!inTable(slot))
        return;
    TArgument& a = m_slots[size_t(slot)];
    // The count never drops below zero, so releasing a free slot only clears it again.
    if (a.RefCount > 0)
        --a.RefCount;
    if (a.RefCount == 0) {
        a.Text = FreeText();
        a.Value = 0;
    }
}

void TArgTable::Reset()
{
    // Slots at or beyond SlotCount keep whatever they hold.
    for (int s = 0; s < SlotCount; ++s)
        m_slots[size_t(s)] = TArgument{};
}

void TArgTable::SetText(int slot, const QString& text)
{
    if (!inTable(slot))
        return;
    m_slots[size_t(slot)].Text = text.isEmpty() ? FreeText() : text;
}

void TArgTable::SetValue(int slot, int value)
{
    if (inTable(slot))
        m_slots[size_t(slot)].Value = value;
}

void TArgTable::SetRefCount(int slot, int count)
{
    if (inTable(slot))
        m_slots[size_t(slot)].RefCount = count;
}

void TArgTable::Assign(const TArgTable& source)
{
    if (&source == this)
        return;
    // Clearing before the size changes frees the slots of the old count. The copy then covers the
    // new count, and SetText turns an empty source text into the free text.
    Reset();
    SetSize(source.SizeBytes);
    ObjectIndex = source.ObjectIndex;
    for (int s = 0; s < SlotCount; ++s) {
        SetText(s, source.m_slots[size_t(s)].Text);
        m_slots[size_t(s)].Value = source.m_slots[size_t(s)].Value;
        m_slots[size_t(s)].RefCount = source.m_slots[size_t(s)].RefCount;
    }
}

bool TArgTable::Equals(const TArgTable& other) const
{
    if (SizeBytes != other.SizeBytes || ObjectIndex != other.ObjectIndex)
        return false;
    // Only this table's first SlotCount slots are compared.
    for (int s = 0; s < SlotCount; ++s) {
        const TArgument& a = m_slots[size_t(s)];
        const TArgument& b = other.m_slots[size_t(s)];
        if (a.Text != b.Text || a.RefCount != b.RefCount)
            return false;
    }
    return true;
}
