#pragma once

// The password question of a protected project archive, asked by the project while it opens the
// archive (the model's password interface). OK is enabled while the edit holds text; the edit
// refuses characters without a code page 1251 form.

#include "untModelWindows.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;

namespace nodiplan {

namespace Ui {
class TfrmProjectPassword;
}

class TfrmProjectPassword : public QDialog, public IProjectPassword
{
    Q_OBJECT

public:
    explicit TfrmProjectPassword(QWidget* parent = nullptr);
    ~TfrmProjectPassword() override;

    // Empties the edit, disables OK and asks modally; true when closed with OK.
    bool Execute();
    // IProjectPassword: the same question, the password given in `password`.
    bool Execute(QString& password) override;
    void edtPasswordChange();

    QLineEdit* edtPassword() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;

private:
    std::unique_ptr<Ui::TfrmProjectPassword> ui;
};

} // namespace nodiplan
