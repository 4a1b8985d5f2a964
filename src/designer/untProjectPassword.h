#pragma once

// The password question of a protected project archive, asked for the project while it opens the
// archive (the main window answers the project's questions with it). OK is enabled while the edit
// holds text; the edit refuses characters without a code page 1251 form.

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;

namespace nodiplan {

namespace Ui {
class TfrmProjectPassword;
}

class TfrmProjectPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmProjectPassword(QWidget* parent = nullptr);
    ~TfrmProjectPassword() override;

    // Empties the edit, disables OK and asks modally; true when closed with OK.
    bool Execute();
    // The same question, the password given in `password`.
    bool Execute(QString& password);
    void edtPasswordChange();

    QLineEdit* edtPassword() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;

private:
    std::unique_ptr<Ui::TfrmProjectPassword> ui;
};

} // namespace nodiplan
