#pragma once

// The new-password question of the main window's command "Защита паролем...": the password
// twice; the main window hands an accepted one to the project, which protects the archive from
// the next save on. Passwords are code page 1251 text: the edits refuse other characters.

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;

namespace nodiplan {

namespace Ui {
class TfrmNewPassword;
}

class TfrmNewPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmNewPassword(QWidget* parent = nullptr);
    ~TfrmNewPassword() override;

    // Empties both edits and Password, asks modally; true when closed with OK.
    bool Execute();
    // OK: the same text in both edits (letter case counts) is accepted and closes the window;
    // otherwise the mismatch is shown and the window stays with the texts entered.
    void btnOkClick();

    // The accepted password; empty until one is accepted.
    QString Password;

    QLineEdit* edtNewPassword() const;
    QLineEdit* edtConfirmPassword() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;

private:
    std::unique_ptr<Ui::TfrmNewPassword> ui;
};

} // namespace nodiplan
