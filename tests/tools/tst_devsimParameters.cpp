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
            QStringLiteral("[Device 01.02.03]\nParameters=прибор 3.ini\n2000.00=0007\n")));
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
    const QByteArray zone = CodePage::encode(QStringLiteral("Зона 1")).toHex().toUpper();
    const struct
    {
        QByteArray request;
        QByteArray data; // length and data of the answer; "-" for no answer
    } cases[] = {
        {"0101020320000002", "020007"},           // the description's object line wins
        {"0101020320010002", "02FED4"},           // -300 in two's complement
        {"0101020320010004", "04FED40000"},       // filled with 00 to the length asked for
        {"0101020320010001", "01FE"},             // or cut
        {"0101020320020010", "07" + zone + "00"}, // a string: its characters and 00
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

} // namespace
