#pragma once

// The alarm event classes of a project: for each fixed class (fire, attention, failure, lost
// node, loss of connection, connection restored) the message text that the installation shows and
// an optional sound. The classes, their captions and colours are built in; the user edits the
// texts and chooses or removes the sounds. A chosen sound file is copied into the working
// folder's "Sounds" under a stamp name, so that it travels with the project archive. The texts and
// sound names are kept in "project.ini" under [Messages] and [Sounds].

#include "untTmplVector.h"

#include <QString>
#include <QStringList>

class IniFile;

namespace nodiplan {

class TMessagesList;

// A colour in the class library's form: red in the lowest byte, then green, then blue.
constexpr quint32 ColorFromRgb(quint8 red, quint8 green, quint8 blue)
{
    return quint32(red) | (quint32(green) << 8) | (quint32(blue) << 16);
}

class TEventMessage
{
public:
    TEventMessage(const QString& key, const QString& caption, quint32 textColor, quint32 backColor);
    // Frees only the texts: the sound copy stays in the working folder.
    virtual ~TEventMessage() = default;
    TEventMessage(const TEventMessage&) = delete;
    TEventMessage& operator=(const TEventMessage&) = delete;

    // The class's key, also its key in [Messages] and [Sounds].
    QString Key() const { return m_key; }
    // The class's name as shown to the user.
    QString Caption() const { return m_caption; }
    // Colour of the caption texts and background colour of the alarm message window.
    quint32 TextColor() const { return m_textColor; }
    quint32 BackColor() const { return m_backColor; }

    // The message text; the alarm message window writes it directly. It may hold line breaks.
    QString Text;

    // The name of the class's sound copy in "Sounds" (a plain file name); "" without a sound.
    QString SoundFile() const { return m_soundFile; }
    bool HasSound() const { return !m_soundFile.isEmpty(); }
    // Full native path of the sound copy; "" without a sound.
    QString SoundPath() const;

    // Copies the file into "Sounds" under a new stamp name and makes it the class's sound; the
    // old copy is deleted only once the new one is complete. False with an error text when the
    // file could not be copied, or when its extension, which the copy keeps, holds a character
    // that the project file cannot hold (code page 1251): the class then keeps its sound and its
    // copy. An empty path, a
    // missing file, or the class's present copy itself changes nothing.
    bool SetSoundFile(const QString& path, QString* error = nullptr);
    // Deletes the sound copy and leaves the class without a sound.
    void RemoveSound();
    // Takes the name of a copy present in "Sounds" as the class's sound; an empty name, one
    // that is not a plain file name, or a copy that does not exist keeps the present sound.
    // A copy that another class of the list plays is not shared (removing one sound would
    // delete the other's): the class takes a copy of it under a new stamp name. False with an
    // error text when that copy could not be made; the class is then left without a sound.
    bool LinkSound(const QString& name, QString* error = nullptr);
    // Forgets the sound name without touching any file: its copy went with the working folder.
    void ForgetSound() { m_soundFile.clear(); }

    // Writes the text under [Messages] and the sound name under [Sounds], each keyed by Key().
    void WriteProjectValues(IniFile& ini) const;
    // Reads the text from [Messages] (empty when the key is missing) and the sound from
    // [Sounds]: an empty value or a copy that is not in "Sounds" leaves the class without a sound.
    // A copy that a class before this one in the list names in the same file is not shared: the
    // class takes a copy of it under a new stamp name, whatever order the classes are read in.
    // False with an error text when that copy could not be made; the class then has no sound.
    bool ReadProjectValues(const IniFile& ini, QString* error = nullptr);

    // A text as one INI value: a line break (CR LF, CR or LF) is written as "\n", so that no line
    // of a text can stand as a line of the file, and a backslash as "\\" only where the reader
    // would pair it with what follows (before "n", another backslash or a line break). Every
    // other text is written as it stands ("C:\Temp\log" stays so): DecodeText(EncodeText(x)) is x
    // with its line breaks as line feeds, and a value read from a file is written back the same
    // unless it held one of the two escape sequences.
    static QString EncodeText(const QString& text);
    // The reverse: "\n" is a line feed, "\\" a backslash; any other backslash stays as it is.
    static QString DecodeText(const QString& value);
    // Why a text cannot be kept (the project file is code page 1251): names the first character
    // that code page lacks; empty when the text can be kept.
    static QString TextRefusal(const QString& text);

    // The working folder's "Sounds" (native, with a trailing '/').
    static QString SoundsFolder();

private:
    friend class TMessagesList;

    // The class's copy is no longer its sound: deleted at once for a class on its own; in a list,
    // left until the project's index no longer names it (TMessagesList::IndexWritten).
    void dropSoundCopy();

    // Takes the name of a present copy; a shared one through a copy of its own.
    bool linkSound(const QString& name, bool shared, QString* error);

    // The list that holds the class, for the names of the other classes; none for a class on its
    // own.
    TMessagesList* m_list = nullptr;
    QString m_key;
    QString m_soundFile;
    QString m_caption;
    quint32 m_textColor;
    quint32 m_backColor;
};

// The six alarm event classes, created in their fixed order and never added to or removed from.
class TMessagesList : public TmplVectorContainer<TEventMessage>
{
public:
    TMessagesList();
    ~TMessagesList() override = default;

    // The project was closed: its working folder went and with it every sound copy, so no
    // class keeps a sound name. The texts stay: a new project starts with them.
    void ProjectClosed();
    // The project's index has just been written with the classes' present sounds: the copies
    // they played before (replaced or removed since the last write) are deleted now. Until then
    // the index on disk still names them, and a crash restores the classes with those sounds
    // rather than with copies that are gone.
    void IndexWritten();

private:
    friend class TEventMessage;
    QStringList m_replacedSounds;
};

} // namespace nodiplan
