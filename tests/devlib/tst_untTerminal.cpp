/*
 * Tests TfrmTerminal, the trace window: its layout, colours and controls, where it is first placed
 * relative to its main window, and how Add keeps lines in order whether or not the window is
 * shown. TerminalShownChanged tells the main window each show and hide. The last test runs a
 * TConnection against the DevSim emulator on a pseudo-terminal and checks the send and receive
 * lines the link writes into the terminal.
 */
#include "DevSim.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untConnection.h"
#include "untProcessCtrl.h"
#include "untTerminal.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using devsim::Address;
using devsim::DevSim;
using devsim::Faults;
using devsim::Simulator;
using testsupport::findChild;

TEST(Terminal, FormHasItsComponentsAndSettings)
{
    TfrmTerminal frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Терминал"));
    // Both the starting size and the minimum size are fixed by the form.
    EXPECT_EQ(frm.size(), QSize(446, 341));
    EXPECT_EQ(frm.minimumSize(), QSize(350, 100));
    auto* mem = findChild<QPlainTextEdit>(&frm, QStringLiteral("memTerminal"));
    auto* pnl = findChild<QFrame>(&frm, QStringLiteral("pnlTerminal"));
    auto* chb = findChild<QCheckBox>(&frm, QStringLiteral("chbAlwaysOnTop"));
    auto* btn = findChild<QPushButton>(&frm, QStringLiteral("btnClearTerminal"));
    ASSERT_TRUE(mem && pnl && chb && btn);
    EXPECT_TRUE(mem->isReadOnly());
    EXPECT_EQ(mem->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(mem->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(mem->font().bold());
    EXPECT_EQ(chb->text(), QStringLiteral("Поверх основного окна"));
    EXPECT_FALSE(chb->isChecked());
    EXPECT_EQ(btn->text(), QStringLiteral("Очистить"));

    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    EXPECT_EQ(pnl->height(), 30);
    EXPECT_EQ(mem->geometry().bottom() + 1, pnl->geometry().top()) << "memo fills the rest";
    EXPECT_LT(chb->geometry().right(), btn->geometry().left());

    // Lime text on black: the picture of the memo holds both and nothing much else.
    frm.Add(QStringLiteral("<- TX\t 0101000020010103274"));
    // Grabbing the memo's viewport gives what is actually drawn, so the colour check reads
    // rendered pixels.
    const QImage image = mem->viewport()->grab().toImage();
    int black = 0;
    int lime = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(Qt::black))
                ++black;
            else if (c.green() > 200 && c.red() < 60 && c.blue() < 60)
                ++lime;
        }
    // More than 90 % of the pixels must be pure black, and over 20 must be lime (green above 200,
    // red and blue below 60); blended edge pixels count as neither.
    EXPECT_GT(black, image.width() * image.height() * 9 / 10);
    EXPECT_GT(lime, 20);
}

TEST(Terminal, ShowCloseClearAndStayOnTop)
{
    // A main window within the screen, the terminal centred on it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget mainWindow;
    mainWindow.setGeometry(area.adjusted(40, 40, -40, -40));
    mainWindow.show();
    TfrmTerminal frm(&mainWindow);
    // The spy records true on each show and false on each hide.
    QSignalSpy shown(&frm, &TfrmTerminal::TerminalShownChanged);

    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_TRUE(shown.takeFirst().at(0).toBool()) << "the main window's button goes down";
    const QPoint centre = mainWindow.frameGeometry().center();
    // The terminal's centre lies within 40 pixels, summing x and y, of the centre of the main
    // window's frame.
    EXPECT_LE((frm.geometry().center() - centre).manhattanLength(), 40);

    frm.Add(QStringLiteral("a"));
    frm.Add(QStringLiteral("b"));
    EXPECT_EQ(frm.Lines(), (QStringList{"a", "b"}));
    QTest::mouseClick(frm.btnClearTerminal(), Qt::LeftButton);
    EXPECT_TRUE(frm.Lines().isEmpty());
    frm.Add(QStringLiteral("c"));
    EXPECT_EQ(frm.Lines(), QStringList{"c"});

    // Ticking the box keeps the terminal above every window; clearing it makes it a normal
    // window again; either way it stays shown where it was.
    const QPoint where = frm.pos();
    for (bool onTop : {true, false}) {
        // Each click toggles the box: the first ticks it, the second clears it.
        QTest::mouseClick(frm.chbAlwaysOnTop(), Qt::LeftButton);
        EXPECT_EQ(frm.chbAlwaysOnTop()->isChecked(), onTop);
        EXPECT_EQ(frm.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        EXPECT_TRUE(frm.isVisible());
        EXPECT_EQ(frm.pos(), where);
    }
    shown.clear();

    // Its own close box only hides it and releases the main window's button; showing it again
    // keeps its lines and its place.
    EXPECT_TRUE(frm.close());
    EXPECT_FALSE(frm.isVisible());
    ASSERT_EQ(shown.count(), 1);
    EXPECT_FALSE(shown.takeFirst().at(0).toBool());
    frm.move(where + QPoint(30, 30));
    frm.show();
    // The move made while hidden is kept, so placing over the main window happens on the first
    // show only.
    EXPECT_EQ(frm.pos(), where + QPoint(30, 30)) << "placed over the main window only once";
    EXPECT_EQ(frm.Lines(), QStringList{"c"});
    ASSERT_EQ(shown.count(), 1);
    EXPECT_TRUE(shown.takeFirst().at(0).toBool());
}

// The link's trace lines appear in the terminal, over a real serial port to the emulator.
// Centred on a main window near a corner of the screen, the terminal would stand partly off it.
TEST(Terminal, ItsFirstPlaceIsWhollyOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Two 420x200 main windows, one in the area's top-left corner and one ending at its
    // bottom-right. A 446x341 terminal centred on either would cross the screen's edge.
    const QRect mains[] = {
        QRect(area.topLeft(), QSize(420, 200)),
        QRect(area.bottomRight() - QPoint(419, 199), QSize(420, 200)),
    };
    for (const QRect& main : mains) {
        SCOPED_TRACE(main.topLeft().x());
        QWidget mainWindow;
        mainWindow.setGeometry(main);
        mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
        TfrmTerminal frm(&mainWindow);
        frm.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
        // frameGeometry includes the window frame, so the whole window has to fit in the area.
        EXPECT_TRUE(area.contains(frm.frameGeometry()))
            << frm.frameGeometry().x() << "," << frm.frameGeometry().y() << " "
            << frm.frameGeometry().width() << "x" << frm.frameGeometry().height();
    }
}

TEST(Terminal, LinesAddedWhileHiddenAreKeptInOrderAndShownWithTheWindow)
{
    TfrmTerminal frm;
    // Lines added before the first show are stored and appear when the window is shown.
    frm.Add(QStringLiteral("a"));
    frm.Add(QStringLiteral("b"));
    EXPECT_EQ(frm.Lines(), (QStringList{"a", "b"}));
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    frm.Add(QStringLiteral("c"));
    // The memo joins the lines with newlines, in the order they were added.
    EXPECT_EQ(frm.memTerminal()->toPlainText(), QStringLiteral("a\nb\nc"));
    frm.close();
    frm.Add(QStringLiteral("d"));
    EXPECT_EQ(frm.Lines(), (QStringList{"a", "b", "c", "d"}));
    // Clear takes the waiting lines too.
    frm.btnClearTerminalClick();
    EXPECT_TRUE(frm.Lines().isEmpty());
    frm.show();
    EXPECT_TRUE(frm.memTerminal()->toPlainText().isEmpty());
}

TEST(Terminal, ShowsTheTraceLinesOfALinkRun)
{
    DevSim sim;
    QString error;
    // openPty makes the pseudo-terminal whose path the serial port opens; on failure error holds
    // the reason.
    ASSERT_TRUE(sim.openPty(&error)) << error.toStdString();
    sim.with([](Simulator& s) {
        // The device at address {1, 0, 0} holds three bytes at 0x2001 sub 1; they are the last
        // bytes of the expected answer below.
        s.addDevice(Address{1, 0, 0}).store().set(0x2001, 1, QByteArray::fromHex("0102AB"));
    });
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();

    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard(&prompts);
    TProcessCtrl ctrl;
    SerialPort port;
    port.setDeviceName(sim.path());
    SerialCapture capture(&port);
    TfrmTerminal frm;
    {
        TConnection link(&capture, 3, TConnection::PortErrorPolicy::ByRunMode, &ctrl);
        link.SetAnswerTime(300);
        // From here on the link writes its trace lines into the terminal.
        link.SetTraceLines(&frm);
        ASSERT_TRUE(link.Open());

        const QString line = QStringLiteral("0101000020010103");
        // The sent frame is checked against TConnection's checksum, and the answer against the
        // emulator's own checksum computed separately.
        const QString framed = line + TConnection::Checksum(line);
        const QString answer = QStringLiteral("01010000200101030102AB");
        const QString answerSum = QString::fromLatin1(Simulator::checksum(answer.toLatin1()));
        bool cancel = false;

        ASSERT_TRUE(link.SendRequest(line, &cancel)) << link.GetErrorText().toStdString();
        // Sent frames are traced with the prefix <- TX and a tab, answers with -> RX and a tab.
        EXPECT_EQ(frm.Lines(), (QStringList{"<- TX\t " + framed, "-> RX\t " + answer + answerSum}));

        // A device that answers only the second attempt, after noise with a start marker: two
        // frames sent, the answer traced as it was delivered, stray marker and all.
        frm.btnClearTerminalClick();
        Faults f;
        // Only the second attempt is answered, so the link sends twice and still succeeds.
        f.answerFromAttempt = 2;
        f.strayStart = true;
        sim.with([&](Simulator& s) {
            s.faults() = f;
            // Resetting the emulator's attempt count makes the next request's first attempt count
            // as attempt 1.
            s.resetAttempts();
        });
        ASSERT_TRUE(link.SendRequest(line, &cancel)) << link.GetErrorText().toStdString();
        const QStringList lines = frm.Lines();
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines[0], "<- TX\t " + framed);
        EXPECT_EQ(lines[1], "<- TX\t " + framed);
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("-> RX\t ")));
        EXPECT_TRUE(lines[2].endsWith(answer + answerSum));
        EXPECT_TRUE(lines[2].contains(QChar(0x02)));

        // A silent device: every attempt traced, no answer line.
        frm.btnClearTerminalClick();
        f = Faults();
        f.silent = true;
        sim.with([&](Simulator& s) { s.faults() = f; });
        EXPECT_FALSE(link.SendRequest(line, &cancel));
        // The request fails, and the terminal holds three identical send lines and no answer line.
        EXPECT_EQ(frm.Lines(), QStringList(3, "<- TX\t " + framed));
        link.Close();
    }
    // The link's block has ended, so the connection is already gone when the emulator stops.
    sim.stop();
}
