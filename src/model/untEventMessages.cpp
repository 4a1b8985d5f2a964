/*
 * Implements the alarm event classes and their list. Each TEventMessage holds a text and,
 * optionally, the name of its sound copy in the working folder's "Sounds". TMessagesList builds
 * the six fixed classes and links each one back to the list. LinkSound and ReadProjectValues
 * compare a name against the other classes of the list and make a fresh stamp copy instead of
 * sharing one. A copy that is no longer a class's sound is deleted at once for a class on its own.
 * In a list, it is queued in m_replacedSounds until IndexWritten. Texts reach the INI through
 * EncodeText and come back through DecodeText.
 */
#include "untEventMessages.h"

#include "CodePage.h"
#include "IniFile.h"
#include "Paths.h"
#include "untAddrNode.h"
#include "untWorkFolder.h"

#include <QFileInfo>
#include <utility>

namespace nodiplan {

namespace {

const QString kMessagesSection = QStringLiteral("Messages");
const QString kSoundsSection = QStringLiteral("Sounds");

} // namespace

TEventMessage::TEventMessage(const QString& key, const QString& caption, quint32 textColor,
                             quint32 backColor)
    : m_key(key), m_caption(caption), m_textColor(textColor), m_backColor(backColor)
{
}

QString TEventMessage::SoundsFolder()
{
    return Paths::resolveNoCase(TAddrNode::WorkFolder(), kSoundsSection) + QLatin1Char('/');
}

QString TEventMessage::SoundPath() const
{
    return HasSound() ? SoundsFolder() + m_soundFile : QString();
}

bool TEventMessage::SetSoundFile(const QString& path, QString* error)
{
    // An empty path, or one that is not a regular file, counts as success and leaves the sound
    // unchanged.
    if (path.isEmpty() || !QFileInfo(Paths::toNative(path)).isFile())
        return true;
    // The copy's name goes into the project file: written with "?" it would name no file.
    if (const QString bad = CodePage::firstUnencodableCharacter(FileExtension(path));
        !bad.isEmpty()) {
        if (error)
            *error = QStringLiteral("Расширение файла звука содержит недопустимый символ \"%1\"")
                         .arg(bad);
        return false;
    }
    // In a project's list the old copy stays until the index names the new one.
    const QString name =
        replaceStampCopy(path, SoundsFolder(), m_soundFile, error, m_list != nullptr);
    if (name.isEmpty())
        return false;
    // A returned name equal to the present one means the class's own copy was given, so nothing is
    // dropped. Otherwise the drop must come before the assignment, since dropSoundCopy finds the
    // old copy through m_soundFile.
    if (name != m_soundFile)
        dropSoundCopy();
    m_soundFile = name;
    return true;
}

void TEventMessage::RemoveSound()
{
    // The order matters: dropSoundCopy reads m_soundFile, so clearing it first would leave the old
    // copy behind.
    dropSoundCopy();
    m_soundFile.clear();
}

void TEventMessage::dropSoundCopy()
{
    if (!HasSound())
        return;
    // In a list the name is only queued, and IndexWritten deletes it later unless some class names
    // it again by then.
    if (m_list)
        m_list->m_replacedSounds << m_soundFile;
    else
        deleteFolderCopy(SoundsFolder(), m_soundFile);
}

bool TEventMessage::LinkSound(const QString& name, QString* error)
{
    bool shared = false;
    // Compares with every other class of the list; a class on its own never finds its name shared.
    for (int i = 0; m_list && i < m_list->Count(); ++i) {
        const TEventMessage* other = m_list->Item(i);
        shared = shared || (other != this && other->m_soundFile == name);
    }
    return linkSound(name, shared, error);
}

bool TEventMessage::linkSound(const QString& name, bool shared, QString* error)
{
    // The name is joined to the folder and the copy is later deleted: only a plain name.
    if (!Paths::isPlainName(name) || !QFileInfo(SoundsFolder() + name).isFile())
        return true;
    // An unshared name, or the class's own name, is taken as it stands and no file is copied.
    if (!shared || name == m_soundFile) {
        m_soundFile = name;
        return true;
    }
    // Removing either sound would delete the copy the other plays.
    QString text;
    const QString copy =
        copyToNewStampName(SoundsFolder() + name, SoundsFolder(), FileExtension(name), &text);
    if (copy.isEmpty()) {
        // When the private copy fails, the class ends with no sound rather than sharing the other
        // class's copy.
        m_soundFile.clear();
        if (error)
            *error = QStringLiteral("Звук \"%1\" события \"%2\" принадлежит другому событию, а "
                                    "его копию сделать не удалось; событие осталось без звука: %3")
                         .arg(name, m_caption, text);
        return false;
    }
    m_soundFile = copy;
    return true;
}

void TEventMessage::WriteProjectValues(IniFile& ini) const
{
    ini.writeString(kMessagesSection, m_key, EncodeText(Text));
    ini.writeString(kSoundsSection, m_key, m_soundFile);
}

bool TEventMessage::ReadProjectValues(const IniFile& ini, QString* error)
{
    Text = DecodeText(ini.readString(kMessagesSection, m_key));
    // A sound name of an earlier project never stands for a copy of this one.
    m_soundFile.clear();
    const QString name = ini.readString(kSoundsSection, m_key);
    // The first class in list order that names a copy keeps it; the names the other classes
    // hold now may be an earlier project's, so the file decides, not they.
    bool shared = false;
    // The loop stops at this class, so only earlier classes count, and their names come from the
    // INI rather than from memory. Example: Fire (index 0) and Attention (index 1) both name
    // "a.wav". Fire takes it as is, and Attention gets a new stamp copy.
    for (int i = 0; m_list && i < m_list->Count() && m_list->Item(i) != this; ++i)
        shared = shared || ini.readString(kSoundsSection, m_list->Item(i)->m_key) == name;
    return linkSound(name, shared, error);
}

QString TEventMessage::TextRefusal(const QString& text)
{
    // An empty result means every character of the text fits the code page.
    const QString bad = CodePage::firstUnencodableCharacter(text);
    return bad.isEmpty()
               ? QString()
               : QStringLiteral("Текст сообщения содержит недопустимый символ \"%1\"").arg(bad);
}

QString TEventMessage::EncodeText(const QString& text)
{
    auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // CR LF is one break: "a", CR, LF, "b" encodes to "a", backslash, "n", "b", with a single
        // escape.
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\n')) {
            // A lone LF or lone CR also becomes backslash-n, so DecodeText returns every break as
            // one line feed.
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\\') && i + 1 < text.size() &&
                   (text.at(i + 1) == QLatin1Char('n') || text.at(i + 1) == QLatin1Char('\\') ||
                    isBreak(text.at(i + 1)))) {
            // Only here would the reader pair the backslash with what follows it.
            out += QLatin1String("\\\\");
        } else {
            out += c;
        }
    }
    return out;
}

QString TEventMessage::DecodeText(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A trailing backslash, or one before any other character, falls through and is kept. For
        // example, "C:\Temp" decodes unchanged.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(i + 1);
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

TMessagesList::TMessagesList()
{
    struct Class
    {
        const char* key;
        const char* caption;
        quint32 text;
        quint32 back;
    };
    const quint32 white = ColorFromRgb(255, 255, 255);
    const quint32 black = ColorFromRgb(0, 0, 0);
    const quint32 yellow = ColorFromRgb(255, 255, 96);
    const quint32 grey = ColorFromRgb(208, 208, 208);
    // The array order is the list order that ReadProjectValues uses to choose which class keeps a
    // shared copy.
    const Class classes[] = {
        {"Fire", "Пожар", white, ColorFromRgb(255, 64, 64)},
        {"Attention", "Внимание", black, yellow},
        {"Failure", "Неисправность", black, yellow},
        {"Loss", "Узел утерян", black, grey},
        {"ConnLoss", "Потеря связи", black, grey},
        {"ConnRest", "Восстановление связи", white, ColorFromRgb(0, 176, 0)},
    };
    for (const Class& c : classes) {
        auto message = std::make_unique<TEventMessage>(
            QString::fromLatin1(c.key), QString::fromUtf8(c.caption), c.text, c.back);
        // Set before Insert so that each class can read the others' sound names and queue its
        // dropped copies in this list.
        message->m_list = this;
        Insert(std::move(message));
    }
}

void TMessagesList::ProjectClosed()
{
    // ForgetSound touches no file. The queued names are discarded as well, without deleting
    // anything.
    for (int i = 0; i < Count(); ++i)
        Item(i)->ForgetSound();
    m_replacedSounds.clear();
}

void TMessagesList::IndexWritten()
{
    // A queued name that a class plays again, for example one linked back after removal, is kept.
    // Every other queued copy is deleted, and the queue is emptied either way.
    for (const QString& name : std::as_const(m_replacedSounds)) {
        bool inUse = false;
        for (int i = 0; i < Count(); ++i)
            inUse = inUse || Item(i)->SoundFile() == name;
        if (!inUse)
            deleteFolderCopy(TEventMessage::SoundsFolder(), name);
    }
    m_replacedSounds.clear();
}

} // namespace nodiplan
