#pragma once

// The test script: the one language in which the tests (and the benchmarks that time a program as
// a user starts it) drive the three programs. Compiled into the programs only in a build with the
// tests (the build option NODI_TEST_HOOKS); a program of a build without them holds none of it.
// A program of a test build takes its script from the environment variable NODI_TEST_SCRIPT;
// users never set it.
//
// A script is a list of steps, separated by line ends or by ";". A step is a verb, then, after a
// blank, its text, kept as written (a file name with blanks stays whole). Blank steps and steps
// starting with "#" are skipped. Each program registers the verbs it knows; a step of a verb the
// program does not know is left alone, so that one script can go to a program and to the
// companions that it starts, each doing its own part.
//
// A verb is a setting or a command:
//   settings  are taken in the order of the script when the script is read, before the program
//             shows anything: the answers to its boxes and dialogs, what it does once a read ends;
//   commands  run one after the other from the message loop once the program's window is up,
//             each once the one before it has returned and it is ready (the window it needs has
//             shown, the modal window of the operation before it has gone); a command that is
//             still not ready after ten seconds runs all the same, and fails.
// Every program knows three commands:
//   wait FILE   waits until the file exists, for as long as it takes
//   log TEXT    reports "log", TEXT
//   clock TEXT  reports "clock", TEXT and the monotonic clock's nanoseconds: a benchmark times the
//               steps between two clocks inside the program, apart from the program's start
//
// What a program reports goes to standard output, one line each: fields separated by tabs, a line
// end inside a field written as "\n". A step that cannot be done is reported as "failed" and the
// step as written; the steps after it still run.

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <functional>

// One step of a script.
struct TTestStep
{
    QString Verb;
    // What follows the verb and one blank, as written.
    QString Text;

    // The step as written.
    QString Line() const;
    // The text's word `i` (0: the first), words separated by single blanks.
    QString Word(int i) const;
    // The text after word `i`, as written.
    QString After(int i) const;
};

// The steps of a script, in order.
QList<TTestStep> ParseTestScript(const QString& script);

class TTestScript : public QObject
{
    Q_OBJECT

public:
    // Does the step; false when it cannot be done.
    using Action = std::function<bool(const TTestStep&)>;
    // Whether a command can run now.
    using Ready = std::function<bool(const TTestStep&)>;

    explicit TTestScript(const QString& script, std::FILE* out = stdout, QObject* parent = nullptr);

    // The script given to this program: the environment variable's value. With `take`, the
    // variable is removed from the environment, so that the programs this one starts are not
    // driven by it.
    static QString FromEnvironment(bool take = false);

    const QList<TTestStep>& Steps() const { return m_steps; }

    void AddSetting(const QString& verb, Action take);
    // A command without a readiness of its own waits for the one set by SetReady().
    void AddCommand(const QString& verb, Action run, Ready ready = {});
    void SetReady(Ready ready) { m_ready = std::move(ready); }

    // Takes the settings of the script, in order.
    void TakeSettings();
    // Runs the commands of the script from the message loop; Finished() once the last has run.
    void Start();
    bool Running() const { return m_running; }

    // Writes one report line.
    void Report(const QStringList& fields);

signals:
    void Finished();

private:
    struct Verb
    {
        bool command = false;
        bool patient = false; // waits for its readiness without limit
        Action action;
        Ready ready;
    };
    void next();
    bool isReady(const TTestStep& step, const Verb& verb) const;

    QList<TTestStep> m_steps;
    std::FILE* m_out;
    QMap<QString, Verb> m_verbs;
    Ready m_ready;
    qsizetype m_next = 0;
    int m_tries = 0;
    bool m_running = false;
    QTimer m_timer;
};
