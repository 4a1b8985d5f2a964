#pragma once

// What the project asks the user while it works: the password of a protected archive, whether a
// project that opened only in part may be written over the file it came from, and the password
// of a recovered project that was protected. The project asks through this interface and never
// reaches a window itself; the designer's windows answer, tests answer from a script.

#include <QString>

namespace nodiplan {

class IProjectQuestions
{
public:
    virtual ~IProjectQuestions() = default;
    // Asks for the password of a protected project archive. True with the password given when the
    // user confirmed, false when the question was cancelled. `refusal`, when not empty, says why
    // the question comes again (the password given last was wrong): the user is told it first.
    virtual bool AskPassword(const QString& refusal, QString& password) = 0;
    // A question to be answered yes or no, with its caption; true for yes.
    virtual bool Confirm(const QString& caption, const QString& text) = 0;
    // Asks for the password of the save about to be written, the reason told first (a project
    // taken up after a crash was protected, and its password is not kept). True with the password
    // given, which may be empty (the user chose to save without one); false when cancelled. None
    // is given where nobody answers.
    virtual bool AskNewPassword(const QString& /*reason*/, QString& /*password*/) { return false; }
};

} // namespace nodiplan
