#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QWidget;

// Every box, question and file dialog goes through this service. Programs install the Qt one;
// tests install ScriptedPrompts, which records the texts and gives scripted answers; batch modes
// show nothing. When nothing is installed, a silent service answers "No" and "Cancel".
class Prompts
{
public:
    enum class Answer
    {
        Yes,
        No,
        Cancel
    };

    virtual ~Prompts() = default;

    // Information box: caption of the window that shows it, OK, information icon.
    virtual void information(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Yes/No question, No the default button; true only for Yes.
    virtual bool confirm(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The same question with Yes the default button, for the one whose No throws work away for
    // good: Enter keeps it. Answered and recorded as confirm() where no box is shown.
    virtual bool confirmDefaultYes(QWidget* parent, const QString& caption, const QString& text)
    {
        return confirm(parent, caption, text);
    }
    // Yes/No/Cancel question.
    virtual Answer ask(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The application's exception display: application title, stop icon, and the text as
    // errorText() makes it.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // Password question; false when cancelled.
    virtual bool password(QWidget* parent, const QString& caption, const QString& prompt,
                          QString* password) = 0;
    // File dialogs; "" when cancelled.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter) = 0;
    // A save dialog with a default extension (without its dot, "html"): a name typed without one
    // gets it before the dialog asks about replacing an existing file. "" when cancelled.
    virtual QString saveFileWithExtension(QWidget* parent, const QString& caption,
                                          const QString& folder, const QString& filter,
                                          const QString& extension);
    // Flashes the program's task-bar button once to draw the user to a message (nothing where
    // no window can be flashed).
    virtual void alert(QWidget* /*window*/) {}
    // The error box of a failure the user did not watch for (a failed request, a port that
    // cannot be opened): the task-bar button of the window flashes first, then the box shows over
    // the parent.
    void alertError(QWidget* window, QWidget* parent, const QString& text)
    {
        alert(window);
        error(parent, text);
    }

    // The text of an error box: a full stop is appended when the text's last character sorts
    // after ".".
    static QString errorText(const QString& message);

    // The application's title, the caption of its error boxes; empty until a program sets it
    // (the Qt service then takes the application's display name).
    static QString applicationTitle();
    static void setApplicationTitle(const QString& title);

    static Prompts& instance();
    // Installs a service (not owned); nullptr goes back to the silent one.
    static void setInstance(Prompts* prompts);
};

// Shows nothing; answers No, Cancel and "" (batch runs and the default).
class SilentPrompts : public Prompts
{
public:
    void information(QWidget*, const QString&, const QString&) override {}
    bool confirm(QWidget*, const QString&, const QString&) override { return false; }
    Answer ask(QWidget*, const QString&, const QString&) override { return Answer::Cancel; }
    void error(QWidget*, const QString&) override {}
    bool password(QWidget*, const QString&, const QString&, QString*) override { return false; }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
};

// For tests: records every prompt and answers from scripted queues (defaults when a queue is
// empty: confirm No, ask Cancel, password cancelled, file dialogs cancelled).
class ScriptedPrompts : public Prompts
{
public:
    struct Record
    {
        // "information", "confirm", "ask", "error", "password", "open", "save", "alert"
        QString kind;
        QString caption;
        QString text;
        // A save dialog's default extension ("ndp"), empty for any other prompt.
        QString extension;
    };

    void information(QWidget*, const QString& caption, const QString& text) override;
    bool confirm(QWidget*, const QString& caption, const QString& text) override;
    Answer ask(QWidget*, const QString& caption, const QString& text) override;
    void error(QWidget*, const QString& text) override;
    bool password(QWidget*, const QString& caption, const QString& prompt,
                  QString* password) override;
    QString openFile(QWidget*, const QString& caption, const QString& folder,
                     const QString& filter) override;
    QString saveFile(QWidget*, const QString& caption, const QString& folder,
                     const QString& filter) override;
    QString saveFileWithExtension(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter, const QString& extension) override;
    void alert(QWidget*) override;

    std::deque<bool> confirmAnswers;
    std::deque<Answer> askAnswers;
    std::deque<QString> passwords; // a null QString means "cancelled"
    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    // Called at every prompt (after it is recorded), e.g. to check state while a box is open.
    std::function<void(const Record&)> onPrompt;

    QList<Record> records;
    // Texts of the records of one kind.
    QStringList texts(const QString& kind) const;
    void clear() { records.clear(); }

private:
    void record(const QString& kind, const QString& caption, const QString& text);
};

// Installs a service for the lifetime of the guard.
class ScopedPrompts
{
public:
    explicit ScopedPrompts(Prompts* p) { Prompts::setInstance(p); }
    ~ScopedPrompts() { Prompts::setInstance(nullptr); }
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;
};
