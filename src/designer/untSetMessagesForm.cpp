#include "untSetMessagesForm.h"

#include "Cp1251Validator.h"
#include "DesignerImages.h"
#include "Prompts.h"
#include "WindowPlacement.h"
#include "ui_untSetMessagesForm.h"
#include "untEventMessageForm.h"
#include "untEventMessages.h"

#include <QApplication>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace nodiplan {

namespace {

// The entry's class, kept with the entry.
constexpr int kMessageRole = Qt::UserRole;

} // namespace

TfrmSetMessages::TfrmSetMessages(TMessagesList* messages, TfrmEventMessage* preview,
                                 QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmSetMessages>()), m_messages(messages),
      m_preview(preview)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmSetMessages"));
    setWindowTitle(QStringLiteral("Сообщения"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(593, 296);
    ui->imgPlay->setPixmap(DesignerImages::PlayGlyph());
    ui->imgStop->setPixmap(DesignerImages::StopGlyph());
    ui->imgPlayDis->setPixmap(DesignerImages::PlayDisabledGlyph());
    ui->imgSoundAvaible->setPixmap(DesignerImages::SoundPresentMark());
    ui->imgNoSound->setPixmap(DesignerImages::NoSoundMark());
    ui->imgSpeaker->setPixmap(DesignerImages::Loudspeaker());

    Beep = [] { QApplication::beep(); };

    connect(ui->vtvMessagesList, &QTreeWidget::currentItemChanged, this,
            &TfrmSetMessages::focusChanged);
    // Selection also by the right button.
    connect(ui->vtvMessagesList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                if (QTreeWidgetItem* item = ui->vtvMessagesList->itemAt(at))
                    ui->vtvMessagesList->setCurrentItem(item);
            });
    ui->memText->installEventFilter(this);
    // The text is kept in code page 1251: a change that brings in what that code page lacks is
    // refused whole as typed or pasted, and said, never turned into "?" when the project is saved
    // nor dropped without a word.
    RefuseUnencodableAndSay(ui->memText, [this](const QString& text) {
        Prompts::instance().error(this, TEventMessage::TextRefusal(text));
    });
    connect(ui->btnBrowse, &QPushButton::clicked, this, &TfrmSetMessages::btnBrowseClick);
    connect(ui->btnRemove, &QPushButton::clicked, this, &TfrmSetMessages::btnRemoveClick);
    connect(ui->btbPlay, &QToolButton::clicked, this, &TfrmSetMessages::btbPlayClick);
    connect(ui->btnPreview, &QPushButton::clicked, this, &TfrmSetMessages::btnPreviewClick);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmSetMessages::~TfrmSetMessages()
{
    // The player goes before the dialog's parts that its notification reaches.
    if (m_player) {
        m_player->disconnect(this);
        closePlayer();
    }
}

QMediaPlayer* TfrmSetMessages::player()
{
    // Made at the first sound: the media framework costs time at start and is not needed
    // until a sound plays.
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_player->setObjectName(QStringLiteral("MediaPlayer"));
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        // The player reports the end of a playback, or that it could not go on.
        connect(m_player, &QMediaPlayer::playbackStateChanged, this,
                [this](QMediaPlayer::PlaybackState s) {
                    if (s == QMediaPlayer::StoppedState)
                        MediaPlayerNotify();
                });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this] { MediaPlayerNotify(); });
    }
    return m_player;
}

QString TfrmSetMessages::SoundFilter()
{
    return QStringLiteral("Поддерживаемые звуковые файлы (*.wav *.mp3);;"
                          "Звуковой файл WAV (*.wav);;Звуковой файл MP3 (*.mp3)");
}

void TfrmSetMessages::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        m_playing = false;
        FillList();
        UpdateControls();
    }
    QDialog::showEvent(event);
}

void TfrmSetMessages::hideEvent(QHideEvent* event)
{
    // However the dialog closes (OK, Escape, the window's close button), the text is kept.
    if (!event->spontaneous()) {
        commitText();
        closePlayer();
    }
    QDialog::hideEvent(event);
}

bool TfrmSetMessages::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->memText && event->type() == QEvent::FocusOut)
        commitText();
    return QDialog::eventFilter(watched, event);
}

void TfrmSetMessages::FillList()
{
    // The entries go without telling: the text is committed by whoever refills.
    m_textOwner = nullptr;
    QSignalBlocker block(ui->vtvMessagesList);
    ui->vtvMessagesList->clear();
    for (int i = 0; m_messages && i < m_messages->Count(); ++i) {
        TEventMessage* message = m_messages->Item(i);
        auto* item = new QTreeWidgetItem(ui->vtvMessagesList, {message->Caption()});
        item->setData(0, kMessageRole, QVariant::fromValue(static_cast<void*>(message)));
    }
    if (QTreeWidgetItem* first = ui->vtvMessagesList->topLevelItem(0)) {
        ui->vtvMessagesList->setCurrentItem(first);
        first->setSelected(true);
    }
}

TEventMessage* TfrmSetMessages::FocusedMessage() const
{
    const QTreeWidgetItem* item = ui->vtvMessagesList->currentItem();
    return item ? static_cast<TEventMessage*>(item->data(0, kMessageRole).value<void*>()) : nullptr;
}

void TfrmSetMessages::focusChanged(QTreeWidgetItem*, QTreeWidgetItem*)
{
    // The text of the class left goes into it, and its sound stops.
    commitText();
    if (m_playing)
        StopSound();
    UpdateControls();
}

void TfrmSetMessages::commitText()
{
    if (m_textOwner && ui->memText->isEnabled())
        m_textOwner->Text = ui->memText->toPlainText();
}

void TfrmSetMessages::showGlyph(QLabel* glyph)
{
    ui->btbPlay->setIcon(QIcon(glyph->pixmap()));
}

void TfrmSetMessages::UpdateControls()
{
    m_playing = false;
    TEventMessage* message = FocusedMessage();
    m_textOwner = message;
    const bool sound = message && message->HasSound();
    ui->memText->setPlainText(message ? message->Text : QString());
    ui->memText->setEnabled(message);
    ui->btbPlay->setEnabled(sound);
    ui->btnRemove->setEnabled(sound);
    ui->btnBrowse->setEnabled(message);
    ui->btnPreview->setEnabled(message);
    ui->imgSoundAvaible->setVisible(sound);
    ui->imgNoSound->setVisible(message && !sound);
    ui->lblSound->setVisible(message);
    ui->lblSound->setText(sound ? QStringLiteral("Присутствует") : QStringLiteral("Отсутствует"));
    QPalette p = ui->lblSound->palette();
    p.setColor(QPalette::WindowText, sound ? QColor(0, 128, 0) : QColor(128, 128, 0));
    ui->lblSound->setPalette(p);
    showGlyph(sound ? ui->imgPlay : ui->imgPlayDis);
}

void TfrmSetMessages::btnBrowseClick()
{
    if (m_playing)
        StopSound();
    TEventMessage* message = FocusedMessage();
    if (!message)
        return;
    const QString file = Prompts::instance().openFile(this, QString(), QString(), SoundFilter());
    if (file.isEmpty())
        return;
    QString error;
    if (!message->SetSoundFile(file, &error))
        Prompts::instance().error(this, error);
    commitText();
    UpdateControls();
}

void TfrmSetMessages::btnRemoveClick()
{
    if (m_playing)
        StopSound();
    if (TEventMessage* message = FocusedMessage()) {
        message->RemoveSound();
        commitText();
        UpdateControls();
    }
}

void TfrmSetMessages::btbPlayClick()
{
    TEventMessage* message = FocusedMessage();
    if (!message || !message->HasSound())
        return;
    if (m_playing)
        StopSound();
    else
        PlaySound(message->SoundPath());
}

void TfrmSetMessages::PlaySound(const QString& path)
{
    if (m_playing)
        return;
    if (!QFileInfo(path).isFile()) {
        if (Beep)
            Beep();
        return;
    }
    player()->setSource(QUrl::fromLocalFile(path));
    // Playing before the player is told, so that a player that fails at once reports it.
    m_playing = true;
    showGlyph(ui->imgStop);
    m_player->play();
}

void TfrmSetMessages::StopSound()
{
    if (!m_player || m_player->source().isEmpty())
        return;
    m_playing = false;
    m_player->stop();
    showGlyph(ui->imgPlay);
}

void TfrmSetMessages::MediaPlayerNotify()
{
    if (!m_playing)
        return;
    m_playing = false;
    const TEventMessage* message = FocusedMessage();
    showGlyph(message && message->HasSound() ? ui->imgPlay : ui->imgPlayDis);
}

void TfrmSetMessages::closePlayer()
{
    if (!m_player || m_player->source().isEmpty())
        return;
    m_playing = false;
    m_player->stop();
    m_player->setSource(QUrl());
}

void TfrmSetMessages::btnPreviewClick()
{
    TEventMessage* message = FocusedMessage();
    if (!message || !m_preview)
        return;
    // The preview shows the text as it is being edited.
    commitText();
    m_preview->SetBackColor(message->BackColor());
    m_preview->SetTextColor(message->TextColor());
    m_preview->SetCaptionText(message->Caption().toUpper());
    m_preview->SetMessageText(message->Text);
    m_preview->SetTargetText(QStringLiteral("Предварительный просмотр"));
    if (message->HasSound())
        PlaySound(message->SoundPath());
    else if (Beep)
        Beep();
    m_preview->exec();
    if (message->HasSound())
        StopSound();
}

} // namespace nodiplan
