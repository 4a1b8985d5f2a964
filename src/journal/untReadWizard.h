#pragma once

// The read wizard: between the header reads and the record reads it shows, for each journal,
// the time of its newest record and whether that record was already read, and asks how many
// records to read from each journal. What it shows comes from TReadWizardModel.

#include "ReadWizardModel.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class TWinSpinEdit;

namespace nodilog {

namespace Ui {
class TfrmReadWizard;
}

class TfrmReadWizard : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmReadWizard(QWidget* parent = nullptr);
    ~TfrmReadWizard() override;

    // Shows both journals' statuses and lowers the count's maximum to the largest count (the
    // count is pulled into range), then asks modally; true when closed with OK. The count stays
    // from one showing to the next.
    bool Execute(quint16 largestCount, const QDateTime& fireNewest, const QDateTime& fireLastRead,
                 const QDateTime& mainNewest, const QDateTime& mainLastRead);
    // Execute without the modal question, for a caller that shows the window itself.
    void Prepare(quint16 largestCount, const QDateTime& fireNewest, const QDateTime& fireLastRead,
                 const QDateTime& mainNewest, const QDateTime& mainLastRead);
    // The number of records to read from each journal.
    int Count() const;

    TWinSpinEdit* wseCount() const;
    QLabel* lmdhtmlFireLast() const;
    QLabel* lmdhtmlMainLast() const;
    QPushButton* btnOk() const;
    QPushButton* btnCancel() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void wseCountKeyDown(int& key, Qt::KeyboardModifiers shift);

    std::unique_ptr<Ui::TfrmReadWizard> ui;
    TReadWizardModel m_model;
};

} // namespace nodilog
