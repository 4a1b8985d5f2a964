#pragma once

// The dialog that renames several nodes by a pattern: the pattern with its escapes (inserted by
// buttons), the counter's start and step. Made once and reused; it changes nothing of the
// model: the rename command reads its results.

#include <QDialog>

#include <memory>

class QPushButton;

namespace nodiplan {

namespace Ui {
class TfrmGroupRename;
}

class TfrmGroupRename : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmGroupRename(QWidget* parent = nullptr);
    ~TfrmGroupRename() override;

    bool Execute();
    QString Template() const;
    int Begin() const;
    int Step() const;

    // An escape button: its escape takes the place of the pattern's selected text.
    void btnEscapeClick(QPushButton* button);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmGroupRename> ui;
};

} // namespace nodiplan
