#pragma once

// The alarm message dialog: for each alarm event class of the project its message text and its
// sound, chosen, removed and tried here, and a preview of the alarm window in the class's
// colours. There is no cancel: every change goes into the event class at once (a text when the
// edit is left, when another class is chosen and when the dialog closes, however it closes) and
// is saved with the project.
//
// Sounds play through Qt Multimedia. A sound whose copy has gone from the working folder only
// beeps.

#include <QDialog>

#include <functional>
#include <memory>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace nodiplan {

namespace Ui {
class TfrmSetMessages;
}
class TEventMessage;
class TfrmEventMessage;
class TMessagesList;

class TfrmSetMessages : public QDialog
{
    Q_OBJECT

public:
    // The classes and the preview window are not owned and must outlive the dialog.
    TfrmSetMessages(TMessagesList* messages, TfrmEventMessage* preview, QWidget* parent = nullptr);
    ~TfrmSetMessages() override;

    // The open dialog's filter.
    static QString SoundFilter();

    void FillList();
    // The class of the focused entry; none without one.
    TEventMessage* FocusedMessage() const;
    void UpdateControls();

    void btnBrowseClick();
    void btnRemoveClick();
    void btbPlayClick();
    void btnPreviewClick();
    // Plays the file, unless a sound plays already; a file that does not exist beeps.
    void PlaySound(const QString& path);
    void StopSound();

    // A sound started here plays.
    bool Playing() const { return m_playing; }
    // The player, named "MediaPlayer"; none until the first sound played.
    QMediaPlayer* MediaPlayer() const { return m_player; }

    // The system beep; replaceable in tests.
    std::function<void()> Beep;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // The edited text into the class it belongs to.
    void commitText();
    void showGlyph(QLabel* glyph);
    void MediaPlayerNotify();
    void closePlayer();
    QMediaPlayer* player();

    std::unique_ptr<Ui::TfrmSetMessages> ui;
    TMessagesList* m_messages;
    TfrmEventMessage* m_preview;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    // The class whose text the edit holds.
    TEventMessage* m_textOwner = nullptr;
    bool m_playing = false;
};

} // namespace nodiplan
