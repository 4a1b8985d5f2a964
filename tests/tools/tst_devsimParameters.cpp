#include "CodePage.h"
#include "IniFile.h"
#include "ParameterMemory.h"
#include "Simulator.h"
#include "TestSupport.h"

#include <QFile>

using namespace devsim;

namespace {

class DevSimParameters : public testsupport::TempDirTest
{
protected:
    // A description file beside a copy of the data sheet, naming it by a relative path.
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(
            QFile::copy(testsupport::dataFile("datasheet-transfer.ini"), path("прибор 3.ini")));
        ASSERT_TRUE(testsupport::writeCp1251(
            path("installation.ini"),
            QStringLiteral("[Device 01.02.03]\nParameters=прибор 3.ini\n2000.00=0007\n"
                           "3001.00=\"Прибор 3\"\n2FFE.01=0102\n2002.00=\"Зона 2\"\n")));
        QString error;
        ASSERT_TRUE(sim.load(IniFile(path("installation.ini")), &error)) << error.toStdString();
    }

    // The answer text of a request line, without frame and checksum; "" for no answer.
    QByteArray answer(const QByteArray& line)
    {
        const auto out = sim.answerLine(line, Simulator::checksum(line));
        if (!out)
            return {};
        return out->bytes.mid(1, out->bytes.size() - 4);
    }

    Simulator sim;
};

TEST_F(DevSimParameters, AnswersFromTheMemoryOfTheDataSheet)
{
    const QByteArray zone = CodePage::encode(QStringLiteral("Зона 2")).toHex().toUpper();
    const QByteArray name = CodePage::encode(QStringLiteral("Прибор 3")).toHex().toUpper();
    const struct
    {
        QByteArray request;
        QByteArray data; // length and data of the answer; "-" for no answer
    } cases[] = {
        {"0101020320000002", "020007"}, // the description's object line wins
        // Objects the data sheet lacks, added by object lines: a string (the node's name, as
        // the designer adds it to a node's file) and bytes.
        {"0101020330010000", "09" + name + "00"},
        {"0101020330010020", "09" + name + "00"},
        {"010102032FFE0104", "0401020000"},
        {"0101020320010002", "02FED4"},           // -300 in two's complement
        {"0101020320010004", "04FED40000"},       // filled with 00 to the length asked for
        {"0101020320010001", "01FE"},             // or cut
        {"0101020320020010", "07" + zone + "00"}, // a string (its text from the description)
        {"0101020320020001", "07" + zone + "00"},
        {"0101020320030003", "030A1B2C"},
        {"0101020320100201", "01FB"},
        {"0101020320100404", "0400010203"},
        {"0101020320200204", "0400000E10"},
        {"0101020322000104", "04FFFFFFFF"}, // an empty formula in every piece
        {"0101020322000404", "04FFFFFFFF"},
        {"0101020321000104", "0400000000"}, // free argument-table slots
        {"0101020321000804", "0400000000"},
        // What the data sheet does not have goes unanswered.
        {"0101020322000504", "-"},
        {"0101020321000904", "-"},
        {"0101020320200304", "-"},
        {"0101020320100504", "-"},
        {"010102032FFF0002", "-"},
        {"0301020320000002", "-"},
    };
    for (const auto& c : cases) {
        const QByteArray got = answer(c.request);
        if (c.data == "-")
            EXPECT_TRUE(got.isEmpty()) << c.request.constData() << " " << got.constData();
        else
            EXPECT_EQ(got, c.request.left(14) + c.data) << c.request.constData();
    }
}

TEST_F(DevSimParameters, WritesAreStoredAndEchoed)
{
    EXPECT_EQ(answer("02010203202002040000FFFF"), "02010203202002040000FFFF");
    EXPECT_EQ(answer("0101020320200204"), "01010203202002040000FFFF");
    EXPECT_EQ(answer("020102032200010401000101"), "020102032200010401000101");
    EXPECT_EQ(answer("0201020322000202FFFF"), "0201020322000202FFFF");
    // The last piece of a formula is 2 bytes; read as 4 it is filled with 00.
    EXPECT_EQ(answer("0101020322000204"), "0101020322000204FFFF0000");
    // A string written with its closing 00 reads back as written.
    EXPECT_EQ(answer("02010203200200034F4B00"), "02010203200200034F4B00");
    EXPECT_EQ(answer("0101020320020010"), "0101020320020003"
                                          "4F4B00");
    // Nothing is stored for what the data sheet does not have.
    EXPECT_TRUE(answer("0201020320200302ABCD").isEmpty());
    EXPECT_FALSE(sim.device(Address{1, 2, 3})->store().contains(0x2020, 3));
}

TEST_F(DevSimParameters, ADataSheetThatCannotBeReadFailsTheDescription)
{
    IniFile ini;
    ini.setText(QStringLiteral("[Device 01.02.03]\nParameters=") + path("missing.ini") +
                QStringLiteral("\n"));
    Simulator s;
    QString error;
    EXPECT_FALSE(s.load(ini, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Parameters"))) << error.toStdString();
}

// With its argument catalogue a device holds the formulas of its data sheet as the configurator
// writes them: code two words to a piece, and the argument slots they take, numbered in the
// formulas' order. The demo bus unit's formulas: "Зона[1].Пожар или Зона[2].Пожар",
// "Извещатель[1,5].Пожар и Извещатель[1,6].Пожар", "Питание.Напряжение < 110", "Ложь".
TEST(DevSimFormulas, WithItsCatalogueTheDeviceHoldsTheCompiledFormulas)
{
    const QString templates = QStringLiteral(NODI_TEMPLATES_DIR "/");
    if (!QFile::exists(templates + "BusUnit.ini"))
        GTEST_SKIP() << "the demo installation is not built";
    const struct
    {
        const char* name;
        QString catalogue;
        QByteArray ok; // the answers, or empty: the description is refused
        const char* error;
    } cases[] = {
        {"with the catalogue", templates + "ArgsBus.sqlite", "ok", ""},
        {"without", QString(), "ok", ""},
        {"missing catalogue", templates + "NoSuch.sqlite", "", "NoSuch.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Simulator s;
        Device& unit = s.addDevice(Address{1, 1, 0x80});
        QString error;
        const bool loaded = loadParameters(unit, templates + "BusUnit.ini", &error, c.catalogue);
        EXPECT_EQ(loaded, !c.ok.isEmpty()) << error.toStdString();
        if (!loaded) {
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
            continue;
        }
        const auto data = [&](const QByteArray& request) {
            const auto out = s.answerLine(request, Simulator::checksum(request));
            return out ? out->bytes.mid(17, out->bytes.size() - 20) : QByteArray("-");
        };
        if (c.catalogue.isEmpty()) {
            // Played as empty formulas with a free table.
            EXPECT_EQ(data("0101018040010104"), "FFFFFFFF");
            EXPECT_EQ(data("0101018040000104"), "00000000");
            continue;
        }
        // Slots 0 and 1 or'ed, then the end mark.
        EXPECT_EQ(data("0101018040010104"), "01000101");
        EXPECT_EQ(data("0101018040010204"), "007CFFFF");
        EXPECT_EQ(data("0101018040020104"), "01020103");
        EXPECT_EQ(data("0101018040020204"), "0026FFFF");
        // "Ложь" alone.
        EXPECT_EQ(data("0101018040040104"), "0046FFFF");
        // Six arguments (four devices, the voltage and the number 110), then free slots.
        for (int slot = 1; slot <= 6; ++slot)
            EXPECT_NE(
                data(QStringLiteral("01010180400%1").arg(slot, 2, 16, QLatin1Char('0')).toLatin1() +
                     "04"),
                "00000000")
                << slot;
        EXPECT_EQ(data("0101018040000604").right(2), "6E"); // the number 110
        EXPECT_EQ(data("0101018040000704"), "00000000");
    }
}

// A formula that does not compile with the catalogue refuses the description: the device would
// hold what no configurator writes.
TEST_F(DevSimParameters, AFormulaThatDoesNotCompileRefusesTheDevice)
{
    const QString templates = QStringLiteral(NODI_TEMPLATES_DIR "/");
    if (!QFile::exists(templates + "ArgsBus.sqlite"))
        GTEST_SKIP() << "the demo installation is not built";
    ASSERT_TRUE(QFile::copy(templates + "BusUnit.ini", path("unit.ini")));
    IniFile sheet(path("unit.ini"));
    sheet.writeString(QStringLiteral("4002"), QStringLiteral("ParameterValue"),
                      QStringLiteral("Нет[1].Такого"));
    QString error;
    ASSERT_TRUE(sheet.updateFile(&error));
    Simulator s;
    EXPECT_FALSE(loadParameters(s.addDevice(Address{1, 1, 0x80}), path("unit.ini"), &error,
                                templates + "ArgsBus.sqlite"));
    EXPECT_TRUE(error.contains(QStringLiteral("Нет[1].Такого"))) << error.toStdString();
}

} // namespace
