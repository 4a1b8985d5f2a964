// The probe of an X display before a program's application object exists, against an X server of
// the test's own: a server resets itself when its last client goes, and a connection made while
// it resets fails.

#include "StartDisplay.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(StartDisplay, AProbeThatAnsweredKeepsItsConnectionUntilReleased)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // Without -noreset: the server resets whenever it is left without clients.
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForReadyRead(10000));
    const QByteArray display = ':' + server.readAllStandardOutput().trimmed();

    EXPECT_FALSE(StartDisplay::HoldsConnection());
    // Each probe connects while the one before is still held, as the application object connects
    // after the program's probe: the server is never left without a client, never resets, and
    // every connection is taken. A probe that closed its connection at once would leave the
    // server to reset just as the next one connects, and now and then that one would fail.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(StartDisplay::XDisplayAnswers(display)) << "probe " << i;
    EXPECT_TRUE(StartDisplay::HoldsConnection());
    StartDisplay::ReleaseHeldConnection();
    EXPECT_FALSE(StartDisplay::HoldsConnection());

    server.terminate();
    server.waitForFinished(5000);
    // A display without a server: nothing answers and nothing is held.
    EXPECT_FALSE(StartDisplay::XDisplayAnswers(":59321"));
    EXPECT_FALSE(StartDisplay::HoldsConnection());
}
