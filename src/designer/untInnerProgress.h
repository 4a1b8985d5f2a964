#pragma once

// The small progress window of the long operations on the project model (creating, opening,
// saving and restoring a project; adding, moving, copying, deleting, renaming, zoning and
// addressing nodes): the operation's picture and caption, a bar and its percentage. The model
// drives it only through its progress interface.
//
// While it is shown it is application-modal: the other windows repaint but take no input, so
// nothing the operation uses can be deleted under it.

#include "DesignerProgressState.h"
#include "untModelWindows.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QLabel;
class QProgressBar;

namespace nodiplan {

namespace Ui {
class TfrmInnerProgress;
}

// Shows a progress state on a bar and its percentage label.
void ShowProgressState(const TProgressState& state, QProgressBar* bar, QLabel* percent);

class TfrmInnerProgress : public QDialog, public IInnerProgress
{
    Q_OBJECT

public:
    explicit TfrmInnerProgress(QWidget* parent = nullptr);
    ~TfrmInnerProgress() override;

    // The captions of the operations, by index.
    static QStringList Captions();

    // IInnerProgress.
    void SetOperation(TInnerOperation operation) override;
    void SetMaximum(int steps) override;
    void Show() override;
    void StepIt() override;
    void Reset() override;
    void SetPosition(int position) override;
    void Close() override;

    int Operation() const { return m_operation; }
    QProgressBar* prbProgress() const;
    QLabel* lblPercent() const;
    QLabel* imgImage() const;
    // 1 while the program shows the window, else 0.
    int Tag = 0;

protected:
    // Only the operation closes the window.
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

private:
    void showState() { ShowProgressState(m_state, prbProgress(), lblPercent()); }

    std::unique_ptr<Ui::TfrmInnerProgress> ui;
    TDesignerProgressState m_state;
    int m_operation = 0;
    bool m_closing = false;
};

} // namespace nodiplan
