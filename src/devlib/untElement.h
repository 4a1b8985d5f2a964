#pragma once

#include <QList>
#include <QString>

// What an object and a sub-entry of a device data sheet have in common: the description texts,
// the data type with the value range and size that follow from it, the access type, the limits
// and the value. Holds no file or device logic; the data-sheet reader and writer fill and store
// it, the configurator reads and changes it.
class TElement
{
public:
    // Kind of entry, fixed at construction.
    enum : quint8
    {
        KindIndex = 0,
        KindSub = 1
    };
    // Value classes that follow from the data type.
    enum : quint8
    {
        ClassOther = 0,
        ClassInteger = 1,
        ClassString = 2
    };
    // The system's own data types.
    static constexpr quint8 DataTypeArgTable = 0xA0;
    static constexpr quint8 DataTypeFormula = 0xF0;
    // Object types of the objects that hold sub-entries.
    static constexpr quint8 ObjectTypeArray = 8;
    static constexpr quint8 ObjectTypeRecord = 9;
    // The access code of "ro".
    static constexpr quint8 AccessReadOnly = 1;
    // The highest sub-index a request line carries for an array or record entry or a formula
    // piece (the count entry 0 is never read or written).
    static constexpr int MaxSubPosition = 254;
    // A formula is read and written in at most this many 4-byte pieces: a longer code would be
    // written whole but read back without its end mark.
    static constexpr int MaxFormulaPieces = MaxSubPosition;

    explicit TElement(quint8 kind);
    virtual ~TElement();

    TElement(const TElement&) = delete;
    TElement& operator=(const TElement&) = delete;

    // Sets DataType and, from the code alone, TypeMin, TypeMax, Size and ValueClass.
    void SetDataType(quint8 code);
    // Limits and default from their data-sheet texts; SetDataType comes first, and SetLowLimit
    // before SetDefaultValue, which falls back to LowValue. No cross-check between them.
    void SetLowLimit(const QString& text);
    void SetHighLimit(const QString& text);
    void SetDefaultValue(const QString& text);

    // "ro" 1, "wo" 2, "rw" 3, "rwr" 4, "rww" 5, "const" 6 (any letter case); 0 otherwise.
    static quint8 ParseAccess(const QString& text);
    // The access word of a code; "" for a code without one.
    static QString AccessText(quint8 code);
    // The decimal text of a number text; the text unchanged when it is no number.
    static QString ToDecimal(const QString& text);
    // The text in which a value is shown to the user.
    QString DisplayValue(const QString& valueText) const;

    bool IsContainer() const
    {
        return ObjectType == ObjectTypeArray || ObjectType == ObjectTypeRecord;
    }
    bool IsReadOnly() const { return AccessType == AccessReadOnly; }
    // Whether an integer value, given with the text it was read from, goes into the Size bytes
    // the device keeps it in: in two's complement for a signed type; for an unsigned one as a
    // number without a minus sign, eight bytes taking every 64-bit pattern. False for a size
    // outside 1 to 8.
    bool FitsInSize(qint64 value, const QString& text) const;

    // Makes this entry a copy of another; Kind and UserText stay this entry's own, and the
    // number fields are worked out again from the source's texts.
    void Assign(const TElement& source);
    // Whether two entries agree in everything the data sheet and the device carry (not in
    // ValueClass, Size, the 64-bit numbers, UserText, index or sub-index).
    bool SameAs(const TElement& other) const;

    // What a check of every value reads of each entry comes first, within the entry's first 64
    // bytes: a check of tens of thousands of entries waits on memory for each line it touches.
    qint64 LowValue = 0;
    qint64 HighValue = 0;
    quint8 ObjectType = 0;
    quint8 ValueClass = ClassOther;
    quint8 DataType = 0;
    quint8 AccessType = 0;
    qint8 PDOMapping = -1;
    const quint8 Kind;
    bool Loaded = false;
    bool Hidden = false;
    QString ParameterValue;
    qint64 TypeMin = 0;
    qint64 TypeMax = 0;
    // Bytes of the value on the device; for a string its maximum length; for a formula the
    // number of 4-byte sub-entries its code fills.
    quint16 Size = 0;
    // Compiled formula of a 0xF0 entry, one 16-bit code word per item, ending with 0xFFFF.
    QList<int> FormulaCode;
    QString ParameterName;
    QString HighLimit;
    QString LowLimit;
    QString DefaultValue;
    QString Denotation;
    QString SpareText;
    QString UserText;
};
