#pragma once

#include <QString>
#include <array>

// The device's argument table in memory: 255 slots, each holding a four-byte argument as eight
// upper-case hexadecimal digits, a reference count (operands of compiled formula code that use
// it) and the formula emulator's value. Slot n is sub-index n + 1 of the data sheet's object of
// data type 0xA0. The table is never stored in the node parameter file.
class TArgTable
{
public:
    // One slot.
    struct TArgument
    {
        QString Text = FreeText();
        int RefCount = 0;
        int Value = 0;
    };

    static constexpr int MaxSlots = 255;
    static constexpr quint16 DefaultSizeBytes = 1020;

    TArgTable();

    // The text of a free slot.
    static QString FreeText() { return QStringLiteral("00000000"); }
    // The text is exactly that of a free slot.
    static bool IsFreeText(const QString& text) { return text == FreeText(); }

    // Every slot operation checks its slot against the table (0 to SlotCount - 1): outside it
    // nothing changes, and GetArgument gives a free slot.
    TArgument GetArgument(int slot) const;
    // Size on the device in bytes; the slot count follows (size / 4, at most 255). The slots
    // themselves are not touched.
    void SetSize(quint16 sizeBytes);
    // Finds the slot that already holds the text (in use) and adds a reference, or takes the
    // lowest free slot. False when every slot of the table is in use.
    bool Allocate(const QString& text, int& slot);
    // Gives one reference back; a slot left without references becomes free.
    void Release(int slot);
    // Frees every slot of the table.
    void Reset();
    // An empty text is stored as the free text; count and value stay.
    void SetText(int slot, const QString& text);
    void SetValue(int slot, int value);
    void SetRefCount(int slot, int count);
    // Makes this table a copy of another (size, object index, slots of the new size).
    void Assign(const TArgTable& source);
    // Size, object index, and text and count of every slot of the table agree; the emulator's
    // values are not part of the table on the device and are not compared.
    bool Equals(const TArgTable& other) const;

    // Index of the data-sheet object of data type 0xA0; 0 until a data sheet names one.
    quint16 ObjectIndex = 0;
    quint16 SizeBytes = DefaultSizeBytes;
    quint8 SlotCount = MaxSlots;

private:
    bool inTable(int slot) const { return slot >= 0 && slot < SlotCount; }

    std::array<TArgument, MaxSlots> m_slots;
};
