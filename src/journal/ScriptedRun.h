#pragma once

// A run of the journal reader scripted from outside, for its end-to-end tests and benchmarks:
// it answers the windows a user would answer and reports what the windows show once a read has
// ended. The program takes the script from the environment variable NODI_TEST_SCRIPT; users never
// set it.
//
// The script: items separated by ";":
//   count=N     the read wizard is confirmed with N records (count=cancel: cancelled)
//   cancel-at=K the progress window's Cancel is pressed at step K of the journals' read
//   export=FILE after the first read the journal of the tab shown is exported through the
//               window's Save command, its save dialog answered with FILE ("exported", the file
//               written; the page is not opened)
//   close       the window closes after the first read
// Every error box is reported ("box", its text) and closed with OK. After a read the report
// gives the window's caption ("caption", its title) and the read's result ("result"), then
// lists the message journal ("message", kind, text) and the rows of the three grids ("row", the
// grid's name, its cells), each field after a tab, one line each, then "done".

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdio>

namespace nodilog {

class TfrmProgress;

class TfrmMain;

class TScriptedRun : public QObject
{
    Q_OBJECT

public:
    TScriptedRun(const QString& script, TfrmMain* main, TfrmProgress* progress,
                 std::FILE* out = stdout);

private:
    void answerModal();
    void onStep();
    void report(bool ok);
    void exportShown();
    void line(const QStringList& fields);

    QPointer<TfrmMain> m_main;
    QPointer<TfrmProgress> m_progress;
    std::FILE* m_out;
    QTimer m_poll;
    int m_count = 0; // 0: cancel the wizard
    int m_cancelAt = 0;
    QString m_export;
    bool m_exported = false;
    bool m_close = false;
    bool m_cancelled = false;
};

} // namespace nodilog
