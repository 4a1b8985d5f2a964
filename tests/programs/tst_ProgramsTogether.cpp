// The programs' own classes of the same name (each program has a TfrmProgress and a
// TDataTransfer) live in their programs' namespaces, so one executable can hold the libraries of
// all of them and each class keeps its own code.

// The headers share their names too: each is named with its program's folder.
#include "RequestCodec.h"
#include "configurator/untDataTransfer.h"
#include "configurator/untProgress.h"
#include "designer/untDataTransfer.h"
#include "designer/untProgress.h"
#include "journal/untDataTransfer.h"
#include "journal/untProgress.h"
#include "untConnection.h"

#include <QMetaObject>
#include <gtest/gtest.h>

TEST(ProgramsTogether, ClassesOfTheSameNameStayApart)
{
    nodiconf::TfrmProgress configurator;
    nodilog::TfrmProgress journal;
    nodiplan::TfrmProgress designer;
    EXPECT_STREQ(configurator.metaObject()->className(), "nodiconf::TfrmProgress");
    EXPECT_STREQ(journal.metaObject()->className(), "nodilog::TfrmProgress");
    EXPECT_STREQ(designer.metaObject()->className(), "nodiplan::TfrmProgress");
    // Each window is built from its own form.
    EXPECT_EQ(configurator.size(), QSize(352, 46));
    EXPECT_EQ(journal.size(), QSize(346, 40));
    EXPECT_NE(designer.findChild<QObject*>(QStringLiteral("memLog")), nullptr);

    nodiconf::TDataTransfer configuratorRunner(nullptr, nullptr);
    nodilog::TDataTransfer journalRunner(nullptr);
    QStringList lines;
    journalRunner.AddReadRequest(0x2501, 3, lines, 16);
    EXPECT_EQ(lines, QStringList{"0100000025010310"});
    EXPECT_EQ(configuratorRunner.Connection()->GetAttempts(), TConnection::DefaultAttempts);
    EXPECT_EQ(journalRunner.Connection()->GetAttempts(), nodilog::TDataTransfer::Attempts);
}

// The answers on which the programs' own readers used to disagree: each program's runner now
// splits them as the codec does, and refuses every one of them.
TEST(ProgramsTogether, EveryProgramSplitsAnAnswerAsTheCodecDoes)
{
    using Split = bool (*)(const QString&, quint16&, QString&, quint8&, quint8&);
    const struct
    {
        const char* program;
        Split split;
    } programs[] = {
        {"designer", &nodiplan::TDataTransfer::ParseAnswer},
        {"configurator", &nodiconf::TDataTransfer::ParseAnswer},
        {"journal reader", &nodilog::TDataTransfer::ParseAnswer},
    };
    const char* const answers[] = {
        "01010000242003120000",   // data cut short: 2 bytes of 18
        "010100002420030200000",  // a character lost
        "0101000024200 0200000",  // a blank for a digit
        "010100000x20030200000",  // a prefix in the index
        "010100002420030",        // the length cut short
        "0101000024200302000000", // whole
    };
    for (const char* text : answers) {
        const QString answer = QString::fromLatin1(text);
        RequestCodec::Answer fields;
        const bool whole = RequestCodec::Split(answer, fields) == RequestCodec::AnswerFault::None;
        for (const auto& p : programs) {
            quint16 index = 0;
            quint8 length = 0, sub = 0;
            QString data;
            EXPECT_EQ(p.split(answer, index, data, length, sub), whole) << p.program << " " << text;
            EXPECT_EQ(index, fields.Index) << p.program << " " << text;
            EXPECT_EQ(sub, fields.Sub) << p.program << " " << text;
            EXPECT_EQ(length, fields.Length) << p.program << " " << text;
            EXPECT_EQ(data, fields.Data) << p.program << " " << text;
        }
    }
}
