/*
 * Fills the alarm message window's generated form and recolours its parts through palette roles.
 * Library colours keep red in the lowest byte with green and blue above it, and each colour setter
 * changes one palette role of a widget.
 */
#include "untEventMessageForm.h"

#include "WindowPlacement.h"
#include "ui_untEventMessageForm.h"

namespace nodiplan {

QColor ColorFromLibrary(quint32 colour)
{
    // Example: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF; the highest byte is ignored.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

namespace {

void setRole(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
    // Changing a copy of the palette keeps the widget's other roles.
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

} // namespace

TfrmEventMessage::TfrmEventMessage(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmEventMessage>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmEventMessage"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(580, 420);
    // The cream panel around the event panel.
    setRole(ui->pnlBack, QPalette::Window, QColor(255, 251, 240));
    ui->memMessageText->setAlignment(Qt::AlignCenter);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmEventMessage::~TfrmEventMessage() = default;

QLabel* TfrmEventMessage::lblCaption() const
{
    return ui->lblCaption;
}
QLabel* TfrmEventMessage::lblTarget() const
{
    return ui->lblTarget;
}
QTextEdit* TfrmEventMessage::memMessageText() const
{
    return ui->memMessageText;
}

void TfrmEventMessage::SetTextColor(quint32 colour)
{
    for (QLabel* l : {ui->lblCaption, ui->lblTarget})
        setRole(l, QPalette::WindowText, ColorFromLibrary(colour));
}

void TfrmEventMessage::SetBackColor(quint32 colour)
{
    // The window and the event panel paint with the Window role, while the text edit fills its
    // text area with Base, so Base is set to the same colour.
    setRole(this, QPalette::Window, ColorFromLibrary(colour));
    setRole(ui->pnlEventInfo, QPalette::Window, ColorFromLibrary(colour));
    // The message sits on the event panel's colour.
    setRole(ui->memMessageText, QPalette::Base, ColorFromLibrary(colour));
}

void TfrmEventMessage::SetCaptionText(const QString& text)
{
    ui->lblCaption->setText(text);
}

void TfrmEventMessage::SetTargetText(const QString& text)
{
    ui->lblTarget->setText(text);
}

void TfrmEventMessage::SetMessageText(const QString& text)
{
    // setPlainText replaces the content, so the centring set in the constructor would not hold for
    // every new paragraph; the whole document is therefore selected and given centred alignment.
    ui->memMessageText->setPlainText(text);
    // Every paragraph centred.
    QTextCursor all(ui->memMessageText->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignCenter);
    all.mergeBlockFormat(centred);
}

} // namespace nodiplan
