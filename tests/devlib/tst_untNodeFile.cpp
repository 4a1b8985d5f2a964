// The node file's section names, as every reader and writer of node files spells them.

#include "untNodeFile.h"

#include <gtest/gtest.h>

// ObjectSection writes the index as upper-case hex without padding, so 0x25 gives 25 and not 0025.
// SubSection adds sub and the sub-index the same way, taking the object as a number or as its
// section text.
TEST(NodeFile, SectionNamesAreUpperCaseHexWithoutLeadingZeros)
{
    EXPECT_EQ(NodeFile::ObjectSection(0x2001), QStringLiteral("2001"));
    EXPECT_EQ(NodeFile::ObjectSection(0x25), QStringLiteral("25"));
    EXPECT_EQ(NodeFile::ObjectSection(0xA0), QStringLiteral("A0"));
    EXPECT_EQ(NodeFile::SubSection(0x3000, 4), QStringLiteral("3000sub4"));
    EXPECT_EQ(NodeFile::SubSection(0x2001, 0x1A), QStringLiteral("2001sub1A"));
    EXPECT_EQ(NodeFile::SubSection(QStringLiteral("3003"), 0), QStringLiteral("3003sub0"));
}

TEST(NodeFile, EntrySectionsAreToldFromTheOthers)
{
    // One to four hex digits of any case, optionally followed by sub (any case) and one or two hex
    // digits. Five digits, three sub digits or a G do not match.
    const struct
    {
        const char* name;
        bool entry;
    } cases[] = {
        {"2001", true},      {"A0", true},         {"f0", true},          {"2001sub1A", true},
        {"2001SUB1a", true}, {"2001sub0", true},   {"FileInfo", false},   {"", false},
        {"12345", false},    {"2001sub", false},   {"2001sub123", false}, {"sub1", false},
        {"20G1", false},     {"2001sub1G", false},
    };
    // fromLatin1 turns the empty name into an empty QString, which is not an entry section.
    for (const auto& c : cases)
        EXPECT_EQ(NodeFile::IsEntrySection(QString::fromLatin1(c.name)), c.entry) << c.name;
}
