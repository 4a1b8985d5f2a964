#pragma once

// The alarm message window: a borderless box on top of every window, centred on the screen, in
// the colours of an alarm event class, with the class's caption, the target of the event and the
// message text. The alarm message dialog shows it as a preview.

#include <QDialog>

#include <memory>

class QLabel;
class QTextEdit;

namespace nodiplan {

namespace Ui {
class TfrmEventMessage;
}

class TfrmEventMessage : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmEventMessage(QWidget* parent = nullptr);
    ~TfrmEventMessage() override;

    // Colours in the class library's form (red in the lowest byte).
    // Colour of the caption and the target.
    void SetTextColor(quint32 colour);
    // Colour of the window and of the event panel.
    void SetBackColor(quint32 colour);
    void SetCaptionText(const QString& text);
    void SetTargetText(const QString& text);
    void SetMessageText(const QString& text);

    QLabel* lblCaption() const;
    QLabel* lblTarget() const;
    QTextEdit* memMessageText() const;

private:
    std::unique_ptr<Ui::TfrmEventMessage> ui;
};

// A colour of the class library's form as a QColor.
QColor ColorFromLibrary(quint32 colour);

} // namespace nodiplan
