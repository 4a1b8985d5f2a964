// The programs' own classes of the same name (each program has a TfrmProgress and a
// TDataTransfer) live in their programs' namespaces, so one executable can hold the libraries of
// all of them and each class keeps its own code.

// The headers share their names too: each is named with its program's folder.
#include "configurator/untDataTransfer.h"
#include "configurator/untProgress.h"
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
