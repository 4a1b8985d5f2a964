#pragma once

#include "untConnection.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmTerminal;
}

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The terminal window: a read-only text area in which the serial link's trace lines appear (the
// frames sent and the answers received), with a Clear button and a stay-on-top box. The program
// creates it once and hands it to its link as the trace lines before every device operation;
// closing it only hides it.
//
// It is a window of its own, not owned by the main window, so that it can go behind the main
// window unless "stay on top" is ticked. The main window's terminal tool button and menu item
// follow it through TerminalShownChanged.
class TfrmTerminal : public QWidget, public TTraceLines
{
    Q_OBJECT

public:
    // The main window (not owned) is where the terminal is placed when first shown.
    explicit TfrmTerminal(QWidget* mainWindow = nullptr);
    ~TfrmTerminal() override;

    // The link's trace line: appended as the memo's last line.
    void Add(const QString& line) override;
    // The memo's lines.
    QStringList Lines() const;

    QPlainTextEdit* memTerminal() const;
    QCheckBox* chbAlwaysOnTop() const;
    QPushButton* btnClearTerminal() const;

signals:
    // Shown (true: the main window's tlbtnTerminal pressed, mnuMain_Terminal checked) or closed
    // (false: released and unchecked).
    void TerminalShownChanged(bool shown);

public slots:
    void btnClearTerminalClick();
    void chbAlwaysOnTopClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The lines added while the window was hidden, shown when it shows.
    void flushPending();

    std::unique_ptr<Ui::TfrmTerminal> ui;
    QStringList m_pending;
    QPointer<QWidget> m_mainWindow;
    bool m_placed = false;
};
