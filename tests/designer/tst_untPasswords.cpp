/*
 * Tests for two password dialogs, run offscreen. The callback given to whenShown drives the dialog
 * while Execute runs, so it is set up before Execute is called. In the new-password dialog both
 * edits must match before OK is taken, and a mismatch is reported through the installed prompts.
 * In the project-password dialog OK follows whether the edit is empty, and Execute fills its out
 * argument.
 */
#include "Prompts.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "untNewPassword.h"
#include "untProjectPassword.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace nodiplan;
using windowtest::type;
using windowtest::whenShown;

namespace {

TEST(TfrmNewPassword, BothEditsMustHoldTheSameText)
{
    struct Case
    {
        QString first, second;
        bool accepted;
    };
    const Case cases[] = {
        {"abc", "abd", false},
        // Letter case counts.
        {"Пароль", "пароль", false},
        {"Пароль 1", "Пароль 1", true},
        // Two empty edits give an empty password.
        {"", "", true},
    };
    for (const Case& c : cases) {
        // Each case installs its own scripted prompts, so the error texts checked below belong to
        // that case alone.
        ScriptedPrompts prompts;
        ScopedPrompts installed(&prompts);
        TfrmNewPassword w;
        bool stayedOpen = false;
        whenShown(&w, [&] {
            type(w.edtNewPassword(), c.first);
            type(w.edtConfirmPassword(), c.second);
            w.btnOK()->click();
            // A refused OK leaves the dialog shown, so Cancel closes it here; without that,
            // Execute would not return.
            stayedOpen = w.isVisible();
            if (stayedOpen) {
                // The texts entered stay for the user to mend.
                EXPECT_EQ(w.edtNewPassword()->text(), c.first);
                w.btnCancel()->click();
            }
        });
        // The first text is streamed so that a failure names its case.
        EXPECT_EQ(w.Execute(), c.accepted) << c.first.toStdString();
        EXPECT_EQ(stayedOpen, !c.accepted);
        // Password is set only on acceptance. For example, {"abc", "abd"} leaves it empty.
        EXPECT_EQ(w.Password, c.accepted ? c.first : QString());
        EXPECT_EQ(prompts.texts("error"),
                  c.accepted ? QStringList() : QStringList{"Введенные пароли не совпадают."});
    }
}

TEST(TfrmNewPassword, ExecuteStartsEmptyAndCancelKeepsNoPassword)
{
    TfrmNewPassword w;
    // The preset values show that Execute clears both the Password and the edits before showing.
    w.Password = "earlier";
    w.edtNewPassword()->setText("left");
    whenShown(&w, [&] {
        EXPECT_TRUE(w.edtNewPassword()->text().isEmpty());
        EXPECT_TRUE(w.edtConfirmPassword()->text().isEmpty());
        type(w.edtNewPassword(), "x");
        w.btnCancel()->click();
    });
    EXPECT_FALSE(w.Execute());
    EXPECT_TRUE(w.Password.isEmpty());
    EXPECT_EQ(w.edtNewPassword()->echoMode(), QLineEdit::Password);
}

TEST(TfrmProjectPassword, OkFollowsTheEditAndThePasswordIsGiven)
{
    TfrmProjectPassword w;
    QString password;
    whenShown(&w, [&] {
        EXPECT_FALSE(w.btnOK()->isEnabled());
        // One letter enables OK and Backspace disables it again, so the button tracks whether the
        // edit is empty.
        type(w.edtPassword(), "к");
        EXPECT_TRUE(w.btnOK()->isEnabled());
        QTest::keyClick(w.edtPassword(), Qt::Key_Backspace);
        EXPECT_FALSE(w.btnOK()->isEnabled());
        type(w.edtPassword(), "ключ 2");
        w.btnOK()->click();
    });
    TfrmProjectPassword& asked = w;
    EXPECT_TRUE(asked.Execute(password));
    EXPECT_EQ(password, "ключ 2");

    // Asked again: empty, OK disabled; Cancel gives no password.
    password = "unchanged";
    whenShown(&w, [&] {
        EXPECT_TRUE(w.edtPassword()->text().isEmpty());
        EXPECT_FALSE(w.btnOK()->isEnabled());
        w.btnCancel()->click();
    });
    EXPECT_FALSE(asked.Execute(password));
    EXPECT_EQ(password, "unchanged");
}

TEST(PasswordEdits, RefuseCharactersWithoutACp1251Form)
{
    TfrmNewPassword n;
    TfrmProjectPassword p;
    for (QLineEdit* edit : {n.edtNewPassword(), n.edtConfirmPassword(), p.edtPassword()}) {
        edit->clear();
        // Typed one by one, as a user does: the ones the code page lacks are refused.
        type(edit, QString::fromUtf8("a日ё€\u0101z"));
        EXPECT_EQ(edit->text(), QString::fromUtf8("aё€z")) << edit->objectName().toStdString();
    }
}

} // namespace
