// The prompts service of the tests (Prompts.h). Kept apart from the service itself, so that a
// program, which never installs it, does not carry it.

#include "Prompts.h"

// Appends the call with an empty extension, then hands the stored record to onPrompt before any
// answer is taken, so a test hook can still queue the answer this very call will use.
void ScriptedPrompts::record(const QString& kind, const QString& caption, const QString& text)
{
    records.append(Record{kind, caption, text, QString()});
    if (onPrompt)
        onPrompt(records.back());
}

// Texts of the records of one kind, in the order the prompts came.
QStringList ScriptedPrompts::texts(const QString& kind) const
{
    QStringList r;
    for (const Record& rec : records)
        if (rec.kind == kind)
            r << rec.text;
    return r;
}

void ScriptedPrompts::information(QWidget*, const QString& caption, const QString& text)
{
    record(QStringLiteral("information"), caption, text);
}

// Each call takes the front of its own queue; an empty queue answers false, as if the question
// were declined.
bool ScriptedPrompts::confirm(QWidget*, const QString& caption, const QString& text)
{
    record(QStringLiteral("confirm"), caption, text);
    if (confirmAnswers.empty())
        return false;
    const bool a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
}

// With no scripted answer left the question counts as cancelled.
Prompts::Answer ScriptedPrompts::ask(QWidget*, const QString& caption, const QString& text)
{
    record(QStringLiteral("ask"), caption, text);
    if (askAnswers.empty())
        return Answer::Cancel;
    const Answer a = askAnswers.front();
    askAnswers.pop_front();
    return a;
}

void ScriptedPrompts::error(QWidget*, const QString& text)
{
    // Recorded with an empty caption and the text as errorText gives it, so tests compare against
    // that form.
    record(QStringLiteral("error"), QString(), errorText(text));
}

bool ScriptedPrompts::password(QWidget*, const QString& caption, const QString& prompt,
                               QString* password)
{
    record(QStringLiteral("password"), caption, prompt);
    if (passwords.empty())
        return false;
    const QString a = passwords.front();
    passwords.pop_front();
    // A null entry stands for a cancelled dialog; a non-null empty string is an entered empty
    // password and returns true.
    if (a.isNull())
        return false;
    if (password)
        *password = a;
    return true;
}

QString ScriptedPrompts::openFile(QWidget*, const QString& caption, const QString& folder,
                                  const QString& filter)
{
    // Folder and filter are kept as one text joined by '|', e.g. "/home|*.txt".
    record(QStringLiteral("open"), caption, folder + QLatin1Char('|') + filter);
    if (openAnswers.empty())
        return {};
    const QString a = openAnswers.front();
    openAnswers.pop_front();
    return a;
}

QString ScriptedPrompts::saveFile(QWidget*, const QString& caption, const QString& folder,
                                  const QString& filter)
{
    record(QStringLiteral("save"), caption, folder + QLatin1Char('|') + filter);
    if (saveAnswers.empty())
        return {};
    const QString a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
}

QString ScriptedPrompts::saveFileWithExtension(QWidget* parent, const QString& caption,
                                               const QString& folder, const QString& filter,
                                               const QString& extension)
{
    // The extension is written onto the latest record, so at least one record must exist when the
    // base call returns.
    const QString file = Prompts::saveFileWithExtension(parent, caption, folder, filter, extension);
    records.back().extension = extension;
    return file;
}

void ScriptedPrompts::alert(QWidget*)
{
    // Only the fact of the alert is recorded; caption and text stay empty.
    record(QStringLiteral("alert"), QString(), QString());
}
