/*
 * Splits a script into steps and runs them. TakeSettings applies the setting steps at once, in
 * script order. Start arms a single-shot timer, and each tick of next runs at most one command,
 * then re-arms the timer, so each command runs from the message loop after the one before it. A
 * command whose readiness fails is retried every 20 ms, up to a limit unless it is patient. All
 * verbs live in one map, so registering a verb name again replaces the earlier entry. Report
 * writes each line at once.
 */
#include "TestScript.h"

#include <QFileInfo>

#include <chrono>

namespace {

const char* const kVariable = "NODI_TEST_SCRIPT";
// The pause between two commands, and how often a command that is not ready is tried again
// before it runs all the same: ten seconds in all.
constexpr int kPause = 20;
// 500 tries of 20 ms each give the ten seconds.
constexpr int kTries = 500;

} // namespace

QString TTestStep::Line() const
{
    // The step rebuilt from its parts: {"do", "mnuX"} gives "do mnuX", and a step without text
    // gives the verb alone.
    return Text.isEmpty() ? Verb : Verb + QLatin1Char(' ') + Text;
}

QString TTestStep::Word(int i) const
{
    // For the text "grid 3", word 0 is "grid", word 1 is "3" and word 2 is empty. Two blanks in a
    // row make an empty word between them.
    return Text.section(QLatin1Char(' '), i, i);
}

QString TTestStep::After(int i) const
{
    // For "edt hello world", After(0) is "hello world", with its inner blanks kept.
    return Text.section(QLatin1Char(' '), i + 1);
}

QList<TTestStep> ParseTestScript(const QString& script)
{
    QList<TTestStep> steps;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        // A line starting with "#" is skipped whole, including any steps after a ";" on it.
        if (line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        for (QString step : line.split(QLatin1Char(';'))) {
            step = step.trimmed();
            if (step.isEmpty() || step.startsWith(QLatin1Char('#')))
                continue;
            // The split is at the first blank only: "answer open my file.txt" gives the verb
            // "answer" and the text "open my file.txt".
            const qsizetype blank = step.indexOf(QLatin1Char(' '));
            steps.append(blank < 0 ? TTestStep{step, QString()}
                                   : TTestStep{step.left(blank), step.mid(blank + 1)});
        }
    }
    return steps;
}

TTestScript::TTestScript(const QString& script, std::FILE* out, QObject* parent)
    : QObject(parent), m_steps(ParseTestScript(script)), m_out(out)
{
    // Single-shot, because next re-arms the timer itself after each step.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TTestScript::next);
    // "wait" always succeeds once it runs, because its readiness is that the file exists.
    AddCommand(
        QStringLiteral("wait"), [](const TTestStep&) { return true; },
        [](const TTestStep& step) { return QFileInfo::exists(step.Text); });
    // A patient command is never forced by the try limit.
    m_verbs[QStringLiteral("wait")].patient = true;
    AddCommand(QStringLiteral("log"), [this](const TTestStep& step) {
        Report({QStringLiteral("log"), step.Text});
        return true;
    });
    AddCommand(QStringLiteral("clock"), [this](const TTestStep& step) {
        // steady_clock does not jump with the wall clock, so differences between two "clock" lines
        // measure elapsed time.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        Report(
            {QStringLiteral("clock"), step.Text,
             QString::number(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())});
        return true;
    });
}

QString TTestScript::FromEnvironment(bool take)
{
    // An unset variable gives an empty script.
    const QString script = qEnvironmentVariable(kVariable);
    if (take)
        qunsetenv(kVariable);
    return script;
}

void TTestScript::AddSetting(const QString& verb, Action take)
{
    m_verbs[verb] = Verb{false, false, std::move(take), {}};
}

void TTestScript::AddCommand(const QString& verb, Action run, Ready ready)
{
    m_verbs[verb] = Verb{true, false, std::move(run), std::move(ready)};
}

void TTestScript::TakeSettings()
{
    for (const TTestStep& step : std::as_const(m_steps)) {
        const auto verb = m_verbs.constFind(step.Verb);
        // Commands and verbs this program does not know are skipped here. A setting whose action
        // returns false is reported as "failed" with its line.
        if (verb != m_verbs.cend() && !verb->command && !verb->action(step))
            Report({QStringLiteral("failed"), step.Line()});
    }
}

void TTestScript::Start()
{
    // Start always restarts from the first step with a fresh try count.
    m_next = 0;
    m_tries = 0;
    m_running = true;
    // Zero delay: the first command runs from the message loop, not inside Start.
    m_timer.start(0);
}

bool TTestScript::isReady(const TTestStep& step, const Verb& verb) const
{
    // A command's own readiness takes precedence over the common one, and with neither the command
    // is ready.
    if (verb.ready)
        return verb.ready(step);
    return !m_ready || m_ready(step);
}

void TTestScript::next()
{
    for (; m_next < m_steps.size(); ++m_next) {
        // The step and the verb are copied, so replacing entries in m_steps or m_verbs during the
        // action does not touch the running action.
        const TTestStep step = m_steps[m_next];
        const auto found = m_verbs.constFind(step.Verb);
        // Settings and unknown verbs are passed over within the same tick, without a pause.
        if (found == m_verbs.cend() || !found->command)
            continue;
        const Verb verb = *found;
        // The window a command needs may still be on its way: it is tried again for a while.
        if (!isReady(step, verb) && (verb.patient || ++m_tries <= kTries)) {
            m_timer.start(kPause);
            return;
        }
        m_tries = 0;
        // The index moves past the step before its action runs, so the next tick goes on from the
        // following step whatever the action does.
        ++m_next;
        if (!verb.action(step))
            Report({QStringLiteral("failed"), step.Line()});
        // The next one from the message loop, once what this one started has had its turn.
        m_timer.start(kPause);
        return;
    }
    // A script with no commands reaches this on the first tick, so Finished comes right after
    // Start.
    m_running = false;
    emit Finished();
}

void TTestScript::Report(const QStringList& fields)
{
    QString line = fields.join(QLatin1Char('\t'));
    // Line ends inside fields become the two characters "\n", so one report is always one output
    // line.
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::fputs(line.toUtf8().append('\n').constData(), m_out);
    // Flushed after every line, so a test reading the output sees each report as soon as it is
    // written.
    std::fflush(m_out);
}
