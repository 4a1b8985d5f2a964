#pragma once

// The designer's window tests that start the companions: the device emulator on a line in the
// test's folder, listed to the programs through NODI_PORTS, and companion files in the program
// folder that write their command lines before they run what the test gives them.

#include "Paths.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <memory>

template <typename Base> class CompanionsFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        prog = Paths::programFolder();
        line = this->path("line");
        qputenv("NODI_PORTS", line.toLocal8Bit());
    }
    void TearDown() override
    {
        if (sim) {
            sim->terminate();
            sim->waitForFinished(5000);
        }
        qunsetenv("NODI_PORTS");
        Base::TearDown();
    }
    // The emulator on the line, playing the description ("sim.ini" in the test's folder).
    void startEmulator(const QByteArray& description)
    {
        ASSERT_TRUE(testsupport::writeFile(this->path("sim.ini"), description));
        sim = std::make_unique<QProcess>();
        sim->start(QStringLiteral(NODI_PROGRAM_DIR "/devsim"),
                   {"--link", line, this->path("sim.ini")});
        ASSERT_TRUE(sim->waitForStarted());
        ASSERT_TRUE(sim->waitForReadyRead(5000));
    }
    // A companion that writes its command line, one word a line, into "<file>.args" and then
    // runs `then`; the file of an earlier run goes.
    void writeCompanion(const QString& file, const QString& then)
    {
        ASSERT_TRUE(testsupport::writeFile(prog + file, ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" +
                                                         prog + file + ".args\"\n" + then + "\n")
                                                            .toUtf8()));
        QFile::setPermissions(prog + file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(prog + file + ".args");
    }
    QStringList argsOf(const QString& file) const
    {
        return QString::fromUtf8(testsupport::readFile(prog + file + ".args"))
            .split('\n', Qt::SkipEmptyParts);
    }
    // The word after `word` on the command line; empty without it.
    static QString after(const QStringList& args, const QString& word)
    {
        const int at = int(args.indexOf(word));
        return at < 0 ? QString() : args.value(at + 1);
    }

    QString prog;
    QString line;
    std::unique_ptr<QProcess> sim;
};
