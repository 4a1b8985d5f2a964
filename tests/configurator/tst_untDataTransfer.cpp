#include "untDataTransfer.h"

#include "DevSim.h"
#include "EmulatorTest.h"
#include "ParameterMemory.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untArgTable.h"
#include "untConnection.h"
#include "untDictionary.h"

#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nodiconf;

namespace {

// Data types used below.
constexpr quint8 UNSIGNED8 = 0x05, UNSIGNED16 = 0x06, UNSIGNED32 = 0x07, UNSIGNED64 = 0x1B;
constexpr quint8 INTEGER8 = 0x02, INTEGER16 = 0x03, INTEGER24 = 0x10, INTEGER32 = 0x04,
                 INTEGER64 = 0x15;
constexpr quint8 VISIBLE_STRING = 0x09, OCTET_STRING = 0x0A, REAL32 = 0x08, DOMAIN = 0x0F;
constexpr quint8 BOOLEAN = 0x01;

// A variable of one data type with a value; highLimit sets a string's maximum length.
std::unique_ptr<TIndex> variable(quint8 dataType, const QString& value,
                                 const QString& highLimit = QString())
{
    auto o = std::make_unique<TIndex>(0x2001, TIndex::ManufacturerObjects);
    o->ObjectType = 7;
    o->SetDataType(dataType);
    o->SetHighLimit(highLimit);
    o->ParameterValue = value;
    return o;
}

TSub* addSub(TIndex& object, quint8 subIndex, quint8 dataType, const QString& value,
             quint8 access = 3, bool hidden = false)
{
    TSub* s = object.AddSub(subIndex);
    s->ObjectType = 7;
    s->SetDataType(dataType);
    s->SetHighLimit(QString());
    s->ParameterValue = value;
    s->AccessType = access;
    s->Hidden = hidden;
    return s;
}

struct EncodeCase
{
    quint8 dataType;
    QString value;
    QString highLimit;
    QString expected; // empty: a value error
};

TEST(DataTransferEncode, GivesLengthAndDataOrAValueError)
{
    const QString s254(254, QLatin1Char('x'));
    const QString s255(255, QLatin1Char('x'));
    const EncodeCase cases[] = {
        {UNSIGNED16, "258", "", "020102"},
        {UNSIGNED8, "5", "", "0105"},
        {UNSIGNED8, "$1F", "", "011F"},
        {UNSIGNED8, "255", "", "01FF"},
        {UNSIGNED32, "0xFFFFFFFF", "", "04FFFFFFFF"},
        {UNSIGNED64, "0xFFFFFFFFFFFFFFFF", "", "08FFFFFFFFFFFFFFFF"},
        {BOOLEAN, "1", "", "0101"},
        // Negative values: two's complement in exactly Size bytes.
        {INTEGER8, "-1", "", "01FF"},
        {INTEGER8, "-128", "", "0180"},
        {INTEGER8, "127", "", "017F"},
        {INTEGER16, "-2", "", "02FFFE"},
        {INTEGER24, "-8388608", "", "03800000"},
        {INTEGER32, "-2147483648", "", "0480000000"},
        {INTEGER64, "-1", "", "08FFFFFFFFFFFFFFFF"},
        {INTEGER64, "-9223372036854775808", "", "088000000000000000"},
        // Values that do not fit their bytes, and texts that are no number.
        {UNSIGNED8, "256", "", ""},
        {UNSIGNED8, "-1", "", ""},
        {UNSIGNED32, "-0x1", "", ""},
        {UNSIGNED32, "0x100000000", "", ""},
        {INTEGER8, "128", "", ""},
        {INTEGER8, "-129", "", ""},
        {INTEGER8, "0xFF", "", ""},
        {INTEGER16, "40000", "", ""},
        {UNSIGNED16, "abc", "", ""},
        {UNSIGNED16, "", "", ""},
        {UNSIGNED16, "12 ", "", ""},
        // Strings: characters in code page 1251, then 00; the length counts the 00.
        {VISIBLE_STRING, "AB", "", "03414200"},
        {VISIBLE_STRING, "", "", "0100"},
        {VISIBLE_STRING, QStringLiteral("Я"), "", "02DF00"},
        {VISIBLE_STRING, s254, "", "FF" + QString("78").repeated(254) + "00"},
        {VISIBLE_STRING, s255, "", ""},
        {VISIBLE_STRING, QStringLiteral("中"), "", ""},
        {VISIBLE_STRING, "ABC", "2", ""},
        {VISIBLE_STRING, "AB", "2", "03414200"},
        // Octet strings carry their hex text, whole bytes only.
        {OCTET_STRING, "0a1B", "", "020A1B"},
        {OCTET_STRING, "", "", "00"},
        {OCTET_STRING, "ABC", "", ""},
        {OCTET_STRING, "XY", "", ""},
        {OCTET_STRING, QString("00").repeated(256), "", ""},
        // Anything else: exactly Size bytes of hex.
        {REAL32, "0000803F", "", "040000803F"},
        {REAL32, "803F", "", ""},
        {REAL32, "0000803", "", ""},
        {REAL32, "0000803G", "", ""},
        {DOMAIN, "0102030405060708", "", "080102030405060708"},
        {0x17, "", "", "00"},
        {0x17, "12", "", ""},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 value \"%2\"")
                         .arg(c.dataType)
                         .arg(c.value.left(20))
                         .toStdString());
        auto e = variable(c.dataType, c.value, c.highLimit);
        QString text = QStringLiteral("untouched");
        QString error;
        const bool ok = TDataTransfer::EncodeValue(*e, text, &error);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(ok) << text.toStdString();
            EXPECT_EQ(text, QStringLiteral("untouched"));
            EXPECT_TRUE(error.contains(QStringLiteral("2001"))) << error.toStdString();
        } else {
            EXPECT_TRUE(ok) << error.toStdString();
            EXPECT_EQ(text, c.expected);
            // The length field always matches the data that follows.
            EXPECT_EQ(text.mid(2).size(), 2 * text.left(2).toInt(nullptr, 16));
        }
    }
}

struct DecodeCase
{
    quint8 dataType;
    QString data;
    bool ok;
    QString value; // after decoding (the old value "old" when it fails)
};

TEST(DataTransferDecode, StoresAnswerDataAsTheParameterValue)
{
    const DecodeCase cases[] = {
        {UNSIGNED16, "0102", true, "0x0102"},
        {UNSIGNED8, "FF", true, "0xFF"},
        {UNSIGNED64, "FFFFFFFFFFFFFFFF", true, "0xFFFFFFFFFFFFFFFF"},
        {UNSIGNED8, "", false, "old"},
        {UNSIGNED8, "XZ", false, "old"},
        {UNSIGNED64, "1FFFFFFFFFFFFFFFF", false, "old"},
        // Signed types: sign-extended from the bytes answered, stored in decimal.
        {INTEGER8, "FF", true, "-1"},
        {INTEGER8, "7F", true, "127"},
        {INTEGER16, "FFFE", true, "-2"},
        {INTEGER16, "8000", true, "-32768"},
        {INTEGER24, "800000", true, "-8388608"},
        {INTEGER32, "00000010", true, "16"},
        {INTEGER64, "FFFFFFFFFFFFFFFF", true, "-1"},
        {INTEGER64, "8000000000000000", true, "-9223372036854775808"},
        {INTEGER16, "", false, "old"},
        // Strings end at the first 00.
        {VISIBLE_STRING, "41420043", true, "AB"},
        {VISIBLE_STRING, "DF00", true, QStringLiteral("Я")},
        {VISIBLE_STRING, "4142", true, "AB"},
        {VISIBLE_STRING, "", true, ""},
        {VISIBLE_STRING, "41XX00", false, "old"},
        {OCTET_STRING, "0A1B00", true, "0A1B00"},
        {REAL32, "0000803F", true, "0000803F"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("type %1 data \"%2\"").arg(c.dataType).arg(c.data).toStdString());
        auto e = variable(c.dataType, QStringLiteral("old"));
        EXPECT_EQ(TDataTransfer::DecodeValue(*e, c.data), c.ok);
        EXPECT_EQ(e->ParameterValue, c.value);
    }
}

TEST(DataTransferDecode, SignedValuesReadBackAsWritten)
{
    const struct
    {
        quint8 dataType;
        QString value;
    } cases[] = {{INTEGER8, "-1"},   {INTEGER8, "-128"},         {INTEGER16, "-300"},
                 {INTEGER24, "-5"},  {INTEGER32, "-2147483648"}, {INTEGER64, "-42"},
                 {INTEGER16, "1234"}};
    for (const auto& c : cases) {
        auto e = variable(c.dataType, c.value);
        QString text;
        ASSERT_TRUE(TDataTransfer::EncodeValue(*e, text));
        e->ParameterValue.clear();
        ASSERT_TRUE(TDataTransfer::DecodeValue(*e, text.mid(2)));
        EXPECT_EQ(e->ParameterValue, c.value);
    }
}

class DataTransferLines : public ::testing::Test
{
protected:
    DataTransferLines() : transfer(nullptr, &dictionary)
    {
        transfer.Controller = 1;
        transfer.Bus = 2;
        transfer.Node = 3;
    }
    QStringList read(const TElement* e)
    {
        QStringList list;
        QString error;
        EXPECT_TRUE(transfer.AddReadRequests(e, list, &error)) << error.toStdString();
        return list;
    }
    QStringList write(const TElement* e)
    {
        QStringList list;
        QString error;
        EXPECT_TRUE(transfer.AddWriteRequests(e, list, &error)) << error.toStdString();
        return list;
    }

    TDictionary dictionary;
    TDataTransfer transfer;
};

TEST_F(DataTransferLines, SingleValue)
{
    auto o = variable(UNSIGNED16, QStringLiteral("258"));
    EXPECT_EQ(read(o.get()), QStringList{"0101020320010002"});
    EXPECT_EQ(write(o.get()), QStringList{"02010203200100020102"});

    // A negative value of a signed type is as long as its length field says.
    auto n = variable(INTEGER16, QStringLiteral("-1"));
    EXPECT_EQ(write(n.get()), QStringList{"0201020320010002FFFF"});

    // Nothing for no element and for the argument-table object.
    EXPECT_TRUE(read(nullptr).isEmpty());
    EXPECT_TRUE(write(nullptr).isEmpty());
    auto table = variable(TElement::DataTypeArgTable, QString());
    EXPECT_TRUE(read(table.get()).isEmpty());
    EXPECT_TRUE(write(table.get()).isEmpty());
}

TEST_F(DataTransferLines, ArrayAndRecordEntries)
{
    TIndex array(0x2100, TIndex::ManufacturerObjects);
    array.ObjectType = 8;
    addSub(array, 0, UNSIGNED8, "4", 1);
    addSub(array, 1, UNSIGNED8, "1");
    addSub(array, 2, UNSIGNED8, "2", 3, /*hidden*/ true);
    addSub(array, 3, UNSIGNED8, "5");
    addSub(array, 4, UNSIGNED16, "7", /*read-only*/ 1);
    const QString r = "0101020321000";
    const QString w = "0201020321000";
    EXPECT_EQ(read(&array), (QStringList{r + "101", r + "301", r + "402"}));
    EXPECT_EQ(write(&array), (QStringList{w + "10101", w + "30105"}));

    // A sub-entry chosen alone is asked for under its own sub-index; inside an array it adds
    // nothing of its own.
    EXPECT_EQ(read(array.GetSub(3)), QStringList{r + "301"});
    EXPECT_EQ(write(array.GetSub(3)), QStringList{w + "30105"});
    TIndex inner(0x2101, 2);
    inner.ObjectType = 9;
    TSub* nested = addSub(inner, 1, UNSIGNED8, "1");
    nested->ObjectType = 8;
    EXPECT_TRUE(read(nested).isEmpty());
    EXPECT_TRUE(write(nested).isEmpty());

    // Only the count entry: no line at all.
    TIndex empty(0x2102, 2);
    empty.ObjectType = 8;
    addSub(empty, 0, UNSIGNED8, "0", 1);
    EXPECT_TRUE(read(&empty).isEmpty());
    EXPECT_TRUE(write(&empty).isEmpty());
}

TEST_F(DataTransferLines, GappedSubIndexesAreAddressedByTheirOwnSubIndex)
{
    TDictionary gaps;
    QString error;
    ASSERT_TRUE(gaps.LoadFromFile(testsupport::dataFile("datasheet-gaps.ini"), &error))
        << error.toStdString();
    TIndex* o = gaps.FindIndex(0x2001);
    ASSERT_EQ(o->SubCount(), 2);
    o->GetSub(1)->ParameterValue = "9";
    EXPECT_EQ(read(o), QStringList{"0101020320010501"});
    EXPECT_EQ(write(o), QStringList{"020102032001050109"});

    // Answers select the sub-entry with their sub-index; none with that sub-index: no entry.
    TDataTransfer t(nullptr, &gaps);
    EXPECT_EQ(t.FindAnswerElement("010102032001050109"
                                  "xx"),
              o->GetSub(1));
    EXPECT_EQ(t.FindAnswerElement("010102032001000105"), o->GetSub(0));
    EXPECT_EQ(t.FindAnswerElement("010102032001010109"), nullptr);
    EXPECT_EQ(t.FindAnswerElement("010102033001050109"), nullptr);
    EXPECT_EQ(t.FindAnswerElement("0101"), nullptr);
}

TEST_F(DataTransferLines, AValueErrorAddsNoLine)
{
    TIndex array(0x2100, 2);
    array.ObjectType = 8;
    addSub(array, 0, UNSIGNED8, "2", 1);
    addSub(array, 1, UNSIGNED8, "1");
    addSub(array, 2, UNSIGNED8, "300");
    QStringList list{"earlier"};
    QString error;
    EXPECT_FALSE(transfer.AddWriteRequests(&array, list, &error));
    EXPECT_EQ(list, QStringList{"earlier"});
    EXPECT_TRUE(error.contains("2100sub2")) << error.toStdString();

    // A length the two-digit field cannot carry fails a read list too.
    auto longText = variable(VISIBLE_STRING, QString(), QStringLiteral("300"));
    EXPECT_FALSE(transfer.AddReadRequests(longText.get(), list, &error));
    EXPECT_EQ(list, QStringList{"earlier"});
    auto fits = variable(VISIBLE_STRING, QString(), QStringLiteral("255"));
    EXPECT_EQ(read(fits.get()), QStringList{"01010203200100FF"});
}

TEST_F(DataTransferLines, FormulaPieces)
{
    auto f = variable(TElement::DataTypeFormula, QStringLiteral("(A + B)"), QStringLiteral("12"));
    ASSERT_EQ(f->Size, 3);
    f->FormulaCode = {0x0100, 0x0101, 0x002B, 0x0021, 0xFFFF};
    const QString r = "01010203200100";
    const QString w = "02010203200100";
    EXPECT_EQ(read(f.get()), (QStringList{r.left(12) + "0104", r.left(12) + "0204",
                                          r.left(12) + "0304", TDataTransfer::SectionBreak()}));
    EXPECT_EQ(write(f.get()), (QStringList{w.left(12) + "010401000101", w.left(12) + "0204002B0021",
                                           w.left(12) + "0302FFFF"}));

    // Code the device cannot hold, or words wider than 16 bits, are refused.
    QStringList list;
    f->FormulaCode = {1, 2, 3, 4, 5, 6, 0xFFFF};
    EXPECT_FALSE(transfer.AddWriteRequests(f.get(), list));
    f->FormulaCode = {0x10000, 0xFFFF};
    EXPECT_FALSE(transfer.AddWriteRequests(f.get(), list));
    f->FormulaCode = {-1};
    EXPECT_FALSE(transfer.AddWriteRequests(f.get(), list));
    EXPECT_TRUE(list.isEmpty());

    // A read asks for at most 254 pieces, so a write sends no more: 255 pieces would be written
    // whole but read back without the end mark.
    auto big = variable(TElement::DataTypeFormula, QString(), QStringLiteral("1020"));
    ASSERT_EQ(big->Size, 255);
    EXPECT_EQ(read(big.get()).size(), 254 + 1);
    for (const int words : {507, 508, 509, 510}) {
        big->FormulaCode = QList<int>(words - 1, 0x0100);
        big->FormulaCode << 0xFFFF;
        const bool fits = (words + 1) / 2 <= 254;
        list.clear();
        QString error;
        EXPECT_EQ(transfer.AddWriteRequests(big.get(), list, &error), fits) << words;
        EXPECT_EQ(list.size(), fits ? 254 : 0) << words;
        EXPECT_EQ(error.isEmpty(), fits) << words;
    }
}

TEST_F(DataTransferLines, ArgumentTable)
{
    TArgTable table;
    table.ObjectIndex = 0x2100;
    table.SetSize(12);
    table.SetText(0, "0A010100");
    table.SetText(1, "000000FF");
    const QString r = "0101020321000";
    const QString w = "0201020321000";
    QStringList list;
    ASSERT_TRUE(transfer.AddArgTableWriteRequests(table, list));
    EXPECT_EQ(list, (QStringList{w + "1040A010100", w + "204000000FF", w + "30400000000"}));

    list.clear();
    transfer.AddArgTableReadRequests(table, list);
    EXPECT_EQ(list, (QStringList{r + "104", r + "204", r + "304", TDataTransfer::SectionBreak()}));

    // No free slot: every slot is written; a slot text of another form fails the list.
    table.SetText(2, "00000001");
    list.clear();
    ASSERT_TRUE(transfer.AddArgTableWriteRequests(table, list));
    EXPECT_EQ(list.size(), 3);
    table.SetText(1, "12345");
    list = QStringList{"earlier"};
    QString error;
    EXPECT_FALSE(transfer.AddArgTableWriteRequests(table, list, &error));
    EXPECT_EQ(list, QStringList{"earlier"});
    EXPECT_FALSE(error.isEmpty());

    // A used slot after the first free one would never reach the device, whose table ends at
    // that free slot: the list fails rather than leave it out.
    const struct
    {
        QStringList texts;
        int lines; // -1: fails
    } gaps[] = {
        {{"0A010100", "00000000", "000000FF"}, -1}, {{"00000000", "0A010100", "00000000"}, -1},
        {{"00000000", "00000000", "0A010100"}, -1}, {{"0A010100", "000000FF", "00000000"}, 3},
        {{"0A010100", "00000000", "00000000"}, 2},  {{"00000000", "00000000", "00000000"}, 1},
    };
    for (const auto& g : gaps) {
        for (int s = 0; s < 3; ++s)
            table.SetText(s, g.texts.at(s));
        list = QStringList{"earlier"};
        error.clear();
        EXPECT_EQ(transfer.AddArgTableWriteRequests(table, list, &error), g.lines >= 0)
            << g.texts.join(' ').toStdString();
        EXPECT_EQ(list.size(), 1 + std::max(g.lines, 0)) << g.texts.join(' ').toStdString();
        EXPECT_EQ(error.isEmpty(), g.lines >= 0) << error.toStdString();
    }

    // The default table has 255 slots.
    TArgTable full;
    full.ObjectIndex = 0x2100;
    list.clear();
    transfer.AddArgTableReadRequests(full, list);
    EXPECT_EQ(list.size(), 256);
    EXPECT_EQ(list.at(254), "010102032100FF04");

    // A data sheet without a table object: no line ever names object 0000.
    TArgTable none;
    list.clear();
    transfer.AddArgTableReadRequests(none, list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(transfer.AddArgTableWriteRequests(none, list, &error));
    EXPECT_TRUE(list.isEmpty());
}

TEST(DataTransferGroups, AnswersThatEndTheirGroup)
{
    TDictionary d;
    QString error;
    ASSERT_TRUE(d.LoadFromFile(testsupport::dataFile("datasheet-formula.ini"), &error))
        << error.toStdString();
    TDataTransfer t(nullptr, &d);
    const struct
    {
        QString answer;
        bool ends;
    } cases[] = {
        {"010000002100010400000000", true},  // a free argument-table slot
        {"01000000210001040A010100", false}, // a used one
        {"01000000220001040100FFFF", true},  // formula end mark in the second word
        {"0100000022000104FFFF0100", true},  // in the first word
        {"0100000022000102FFFF", true},      // a last single word
        {"01000000220001040100FFF0", false},
        {"0100000022000101FFFF", false},     // the length covers no whole word
        {"01000000220001040FFFF000", false}, // FFFF across two words is no end mark
        {"010000003000010400000000", false}, // no such object
        {"0100000022000G04FFFFFFFF", false}, // no hex
        {"0100000022", false},               // too short
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.GroupEnds(c.answer), c.ends) << c.answer.toStdString();
}

// The runs against the emulator on a pseudo-terminal, playing the device 1.2.3 whose memory is
// loaded from a data sheet with variables, an array, a record with gaps, two formulas and an
// argument table.
class DataTransferRuns : public testsupport::EmulatorTest
{
protected:
    static QString sheetFile() { return testsupport::dataFile("datasheet-transfer.ini"); }

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(sheet.LoadFromFile(sheetFile(), &error)) << error.toStdString();
        ASSERT_TRUE(StartEmulator([](devsim::Simulator& s, QString& error) {
            return devsim::loadParameters(s.addDevice(devsim::Address{1, 2, 3}), sheetFile(),
                                          &error);
        }));
        transfer = std::make_unique<TDataTransfer>(&capture, &sheet);
        transfer->Controller = 1;
        transfer->Bus = 2;
        transfer->Node = 3;
        transfer->Connection()->SetAttempts(2);
        transfer->Connection()->SetAnswerTime(300);
        transfer->OnProgress = [this] { ++progress; };
        transfer->OnError = [this](const QString& e) { errors << e; };
        // The link's port error shown as the windows show it.
        QObject::connect(
            transfer->Connection(), &TConnection::PortUnavailable,
            [this](const QString& text) { prompts.alertError(nullptr, nullptr, text); });
    }
    void TearDown() override
    {
        transfer.reset();
        EmulatorTest::TearDown();
    }

    int framesReceived()
    {
        return sim.with([](devsim::Simulator& s) { return s.stats().frames; });
    }
    QByteArray stored(quint16 index, quint8 sub)
    {
        return sim.with([&](devsim::Simulator& s) {
            return s.device(devsim::Address{1, 2, 3})->store().get(index, sub).value_or("none");
        });
    }

    // What the configurator writes and reads: every object, and the argument table (read first).
    QStringList writeList(const TDictionary& d)
    {
        QStringList list;
        QString error;
        for (int i = 0; i < d.Count(); ++i)
            EXPECT_TRUE(transfer->AddWriteRequests(d.GetIndex(i), list, &error))
                << error.toStdString();
        EXPECT_TRUE(transfer->AddArgTableWriteRequests(*d.ArgTable, list, &error));
        return list;
    }
    QStringList readList(const TDictionary& d)
    {
        QStringList list;
        transfer->AddArgTableReadRequests(*d.ArgTable, list);
        QString error;
        for (int i = 0; i < d.Count(); ++i)
            EXPECT_TRUE(transfer->AddReadRequests(d.GetIndex(i), list, &error))
                << error.toStdString();
        return list;
    }

    // Puts the answers into a data sheet: argument-table slots, formula code words up to the end
    // mark, and values of the entries the answers select.
    static void decode(TDictionary& d, const QStringList& answers)
    {
        TDataTransfer reader(nullptr, &d);
        for (const QString& answer : answers) {
            quint16 index;
            quint8 sub, length;
            QString data;
            ASSERT_TRUE(TDataTransfer::ParseAnswer(answer, index, data, length, sub))
                << answer.toStdString();
            if (index == d.ArgTable->ObjectIndex) {
                d.ArgTable->SetText(sub - 1, data);
                continue;
            }
            TIndex* object = d.FindIndex(index);
            if (object && object->DataType == TElement::DataTypeFormula) {
                if (sub == 1)
                    object->FormulaCode.clear();
                for (qsizetype k = 0; k + 4 <= data.size(); k += 4) {
                    if (!object->FormulaCode.isEmpty() && object->FormulaCode.last() == 0xFFFF)
                        break;
                    object->FormulaCode << data.mid(k, 4).toInt(nullptr, 16);
                }
                continue;
            }
            TElement* e = reader.FindAnswerElement(answer);
            ASSERT_NE(e, nullptr) << answer.toStdString();
            EXPECT_TRUE(TDataTransfer::DecodeValue(*e, data)) << answer.toStdString();
        }
    }

    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
    TDictionary sheet;
    std::unique_ptr<TDataTransfer> transfer;
    int progress = 0;
    QStringList errors;
};

// Every entry that the read list reads, with the value as the user sees it.
QMap<QString, QString> readValues(const TDictionary& d)
{
    QMap<QString, QString> r;
    for (int i = 0; i < d.Count(); ++i) {
        const TIndex* o = d.GetIndex(i);
        const QString name = QString::number(o->Index, 16);
        if (o->DataType == TElement::DataTypeFormula || o->DataType == TElement::DataTypeArgTable)
            continue;
        if (o->SubCount() == 0)
            r[name] = o->DisplayValue(o->ParameterValue);
        for (int j = 0; j < o->SubCount(); ++j) {
            const TSub* s = o->GetSub(j);
            if (s->SubIndex != 0 && !s->Hidden)
                r[name + "sub" + QString::number(s->SubIndex)] = s->DisplayValue(s->ParameterValue);
        }
    }
    return r;
}

TEST_F(DataTransferRuns, AWrittenDataSheetReadsBackTheSame)
{
    // New values for everything that is written, negative ones among them.
    const QMap<QString, QString> values = {
        {"2000", "4660"},
        {"2001", "-2"},
        {"2002", QStringLiteral("Выход 2")},
        {"2003", "FFEE01"},
        {"2010sub1", "200"},
        {"2010sub2", "-128"},
        {"2020sub2", "4000000000"},
        {"2020sub4", QStringLiteral("Вход")},
    };
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QStringList parts = it.key().split("sub");
        TIndex* o = sheet.FindIndex(quint16(parts[0].toUInt(nullptr, 16)));
        TElement* e = parts.size() == 1 ? static_cast<TElement*>(o)
                                        : TDataTransfer::FindSub(*o, quint8(parts[1].toUInt()));
        e->ParameterValue = it.value();
    }
    sheet.FindIndex(0x2200)->FormulaCode = {0x100, 0x101, '+', 0xFFFF};
    sheet.FindIndex(0x2201)->FormulaCode = {0x102, 0xFFFF};
    const QStringList arguments = {"0A010100", "0A010200", "0B020300"};
    for (int s = 0; s < arguments.size(); ++s)
        sheet.ArgTable->SetText(s, arguments[s]);

    const QStringList writes = writeList(sheet);
    // 8 values, 2 + 1 formula pieces, the argument table up to its first free slot.
    ASSERT_EQ(writes.size(), 8 + 3 + 4);
    bool cancel = false;
    ASSERT_TRUE(transfer->Send(writes, &cancel)) << errors.join("; ").toStdString();
    EXPECT_EQ(progress, writes.size());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(transfer->Connection()->GetIsOpen());
    // A negative value fills exactly its two bytes in the device.
    EXPECT_EQ(stored(0x2001, 0), QByteArray::fromHex("FFFE"));
    EXPECT_EQ(stored(0x2010, 2), QByteArray::fromHex("80"));

    // Read everything back into a copy whose values are gone.
    TDictionary back;
    back.Assign(sheet);
    for (int i = 0; i < back.Count(); ++i) {
        TIndex* o = back.GetIndex(i);
        o->ParameterValue.clear();
        o->FormulaCode.clear();
        for (int j = 0; j < o->SubCount(); ++j)
            o->GetSub(j)->ParameterValue.clear();
    }
    back.ArgTable->Reset();

    const QStringList reads = readList(sheet);
    const int framesBefore = framesReceived();
    progress = 0;
    QStringList answers;
    ASSERT_TRUE(transfer->Exchange(reads, answers, &cancel)) << errors.join("; ").toStdString();
    EXPECT_FALSE(transfer->Connection()->GetIsOpen());
    // The table stops at its first free slot (4 of 8), formula 1 after piece 2 of 4, formula 2
    // after piece 1: those answers are never asked for.
    EXPECT_EQ(answers.size(), 4 + 4 + 3 + 2 + 2 + 1);
    EXPECT_EQ(framesReceived() - framesBefore, answers.size());
    // Every line but the skipped section breaks got its progress call.
    EXPECT_EQ(progress, reads.size() - 3);

    decode(back, answers);
    EXPECT_EQ(readValues(back), readValues(sheet));
    EXPECT_EQ(back.FindIndex(0x2200)->FormulaCode, (QList<int>{0x100, 0x101, '+', 0xFFFF}));
    EXPECT_EQ(back.FindIndex(0x2201)->FormulaCode, (QList<int>{0x102, 0xFFFF}));
    EXPECT_TRUE(back.ArgTable->Equals(*sheet.ArgTable));
    EXPECT_EQ(back.FindIndex(0x2001)->ParameterValue, "-2");
    EXPECT_EQ(TDataTransfer::FindSub(*back.FindIndex(0x2010), 2)->ParameterValue, "-128");
}

TEST_F(DataTransferRuns, AFailedLineCallsTheErrorCallbackAndLeavesThePortOpen)
{
    // The device has no object 0x2FFF (the second line): it does not answer.
    const QStringList reads = {"0101020320000002", "010102032FFF0002", "0101020320010002"};
    QStringList answers;
    bool cancel = false;
    EXPECT_FALSE(transfer->Exchange(reads, answers, &cancel));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Прибор не отвечает")});
    EXPECT_EQ(answers, QStringList{"01010203200000020102"});
    EXPECT_EQ(progress, 1);
    EXPECT_TRUE(transfer->Connection()->GetIsOpen());
    // One frame for the first line, both attempts of the second, none for the third.
    EXPECT_EQ(framesReceived(), 1 + 2);

    // The next run goes on over the open port and closes it at its end.
    EXPECT_TRUE(transfer->Send({"02010203200000021234"}, &cancel));
    EXPECT_FALSE(transfer->Connection()->GetIsOpen());
    EXPECT_EQ(stored(0x2000, 0), QByteArray::fromHex("1234"));

    // Nor a sub-index that the record with gaps lacks: a read never lands on a neighbour.
    errors.clear();
    EXPECT_FALSE(transfer->Exchange({"0101020320200304"}, answers, &cancel));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Прибор не отвечает")});
    EXPECT_TRUE(answers.isEmpty());

    // Without an error callback a failed line ends the run like a cancel: progress, port closed.
    transfer->OnError = nullptr;
    progress = 0;
    const int before = framesReceived();
    EXPECT_FALSE(transfer->Send({"020102032FFF00021234", "02010203200000020001"}, &cancel));
    EXPECT_EQ(progress, 1);
    EXPECT_FALSE(transfer->Connection()->GetIsOpen());
    EXPECT_EQ(framesReceived() - before, 2);
    EXPECT_EQ(stored(0x2000, 0), QByteArray::fromHex("1234"));
}

TEST_F(DataTransferRuns, CancelStopsTheRunAndClosesThePort)
{
    const QStringList writes = {"02010203200000020001", "02010203200000020002",
                                "02010203200000020003"};
    bool cancel = false;
    transfer->OnProgress = [&] {
        if (++progress == 1)
            cancel = true;
    };
    EXPECT_FALSE(transfer->Send(writes, &cancel));
    EXPECT_EQ(progress, 1);
    EXPECT_FALSE(transfer->Connection()->GetIsOpen());
    EXPECT_EQ(stored(0x2000, 0), QByteArray::fromHex("0001"));
    EXPECT_TRUE(errors.isEmpty());

    // A cancel while a line waits for its answer: that line keeps the link's previous answer.
    sim.with([](devsim::Simulator& s) { s.faults().delayMs = 800; });
    transfer->Connection()->SetAnswerTime(3000);
    cancel = false;
    progress = 0;
    transfer->OnProgress = [&] {
        if (++progress == 1)
            QTimer::singleShot(0, [&] { cancel = true; });
    };
    const QStringList reads = {"0101020320000002", "0101020320010002", "0101020320030002"};
    QStringList answers;
    EXPECT_FALSE(transfer->Exchange(reads, answers, &cancel));
    EXPECT_EQ(answers, (QStringList{"01010203200000020001", "01010203200000020001"}));
    EXPECT_EQ(progress, 2);
    EXPECT_FALSE(transfer->Connection()->GetIsOpen());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DataTransferRuns, APortThatCannotBeOpenedSendsNothing)
{
    port.setDeviceName(QStringLiteral("/nonexistent/port"));
    bool cancel = false;
    QStringList answers{"old"};
    EXPECT_FALSE(transfer->Send({"02010203200000020001"}, &cancel));
    EXPECT_FALSE(transfer->Exchange({"0101020320000002"}, answers, &cancel));
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(progress, 0);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(framesReceived(), 0);
    EXPECT_EQ(prompts.texts("error").size(), 2);
}

TEST_F(DataTransferRuns, OnlyALinesOwnGroupIsCutShort)
{
    // A data sheet whose argument-table object is also an array: the answer to its sub-entry 1
    // reads as a free slot, but the lines after it belong to other objects and are all read.
    TDictionary formulas;
    QString error;
    const QString file = testsupport::dataFile("datasheet-formula.ini");
    ASSERT_TRUE(formulas.LoadFromFile(file, &error)) << error.toStdString();
    const bool loaded = sim.with([&](devsim::Simulator& s) {
        return devsim::loadParameters(s.addDevice(devsim::Address{1, 2, 4}), file, &error);
    });
    ASSERT_TRUE(loaded) << error.toStdString();
    transfer->Dictionary = &formulas;
    transfer->Node = 4;

    QStringList reads;
    ASSERT_TRUE(transfer->AddReadRequests(formulas.FindIndex(0x2100), reads));
    ASSERT_TRUE(transfer->AddReadRequests(formulas.FindIndex(0x2200), reads));
    ASSERT_EQ(reads.size(), 1 + 8 + 1);
    QStringList answers;
    bool cancel = false;
    ASSERT_TRUE(transfer->Exchange(reads, answers, &cancel));
    // The free-looking slot skips nothing; the formula's first piece holds its end mark, so its
    // other seven pieces are never asked for.
    EXPECT_EQ(answers, (QStringList{"010102042100010400000000", "0101020422000104FFFFFFFF"}));
    EXPECT_EQ(progress, 1 + 8);
}

} // namespace
