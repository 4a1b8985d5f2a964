#pragma once

// The journal reader's steps of the test script (TestScript.h), for its end-to-end tests and
// benchmarks: it answers the windows a user would answer and reports what the windows show once
// a read has ended.
//
// Settings:
//   count N        the read wizard is confirmed with N records (not a number above 0, "cancel":
//                  cancelled, as it is when the script gives no count)
//   cancel [STEP]  the progress window's Cancel is pressed at step STEP of the journals' read (no
//                  STEP: at its first)
//   export FILE    after the first read the journal of the tab shown is exported through the
//                  window's Save command, its save dialog answered with FILE ("exported", the file
//                  written; the page is not opened)
//   close          the window closes after the first read
// Every error box is reported ("box", its text) and closed with OK. After a read the report
// gives the window's caption ("caption", its title) and the read's result ("result"), then
// lists the message journal ("message", kind, text) and the rows of the three grids ("row", the
// grid's name, its cells), then "done".

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdio>

class TTestScript;

namespace nodilog {

class TfrmProgress;

class TfrmMain;

class TJournalTestSteps : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the main window.
    TJournalTestSteps(const QString& script, TfrmMain* main, TfrmProgress* progress,
                      std::FILE* out = stdout);

private:
    void answerModal();
    void onStep();
    void report(bool ok);
    void exportShown();

    TTestScript* m_script;
    QPointer<TfrmMain> m_main;
    QPointer<TfrmProgress> m_progress;
    QTimer m_poll;
    int m_count = 0;     // 0: cancel the wizard
    int m_cancelAt = -1; // -1: never
    QString m_export;
    bool m_exported = false;
    bool m_close = false;
    bool m_cancelled = false;
};

} // namespace nodilog
