#pragma once

#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

class PendingSyncs;

// The in-memory INI object through which every data file is read and written whole.
//
// Section and key names are found without regard to case; the first of repeated sections or
// keys is the one read, and all of them are written back. Reading drops blank lines, ";" comment
// lines and lines before the first section, and trims blanks around "=" and at the ends; a line
// without "=" is kept as it stands. Writing an existing key changes it in place, a new key goes
// to the end of its section and a new section to the end of the file. Files are code page 1251,
// written with CRLF (CRLF and LF are read) through QSaveFile.
class IniFile
{
public:
    IniFile() = default;
    // Reads the file at once; a missing file gives an empty object.
    explicit IniFile(const QString& fileName);

    IniFile(const IniFile&) = default;
    IniFile& operator=(const IniFile&) = default;

    QString fileName() const { return m_fileName; }

    // Points the object at another file. With reload the object is read from it (a file that
    // does not exist gives an empty object); without it the contents stay and a later
    // updateFile() writes them to the new file.
    void rename(const QString& fileName, bool reload);

    // Reads the file given; false with an error text when it exists but cannot be read. A file
    // that does not exist gives an empty object and true.
    bool load(const QString& fileName, QString* error = nullptr);
    // Reads from text that is already decoded (for tests and embedded data).
    void setText(const QString& text);
    // Reads from code page 1251 bytes.
    void setBytes(const QByteArray& bytes);

    // As load(), but keeps only the sections whose names begin with one of the prefixes (letter
    // case ignored): for a reader that needs a few objects of thousands of large files. Such an
    // object is partial, and updateFile() refuses to write it, so it can never replace a whole
    // file; load(), setText(), setBytes() and clear() make the object whole again.
    bool loadSections(const QString& fileName, const QStringList& prefixes,
                      QString* error = nullptr);
    bool isPartial() const { return m_partial; }

    // What a write does with a character that has no code page 1251 form.
    enum class Unencodable
    {
        // Written as '?' and counted (lastReplaced()): the caller tells the user.
        Replace,
        // Nothing is written: false with an error text that names the character, its section
        // and its key.
        Refuse,
    };
    // Writes the whole object into its file (code page 1251, CRLF) through QSaveFile.
    // False with an error text on failure (and for a partial object); the old file then stays
    // whole.
    bool updateFile(QString* error = nullptr, Unencodable unencodable = Unencodable::Replace) const;
    // The same into a file that must not exist yet: written whole under a temporary name, then
    // given the object's file name only where there is none (writeNewFile), so an existing file
    // is never overwritten; `existed` tells when the name was taken. Synced before it takes its
    // name, or, with pending syncs given, left to them.
    bool createFile(QString* error = nullptr, bool* existed = nullptr,
                    Unencodable unencodable = Unencodable::Replace,
                    PendingSyncs* syncs = nullptr) const;
    // The file's bytes as updateFile() would write them.
    QByteArray toBytes(int* replaced = nullptr) const;
    QString toText() const;
    // How many characters without a code page 1251 form the last updateFile() replaced by '?'.
    int lastReplaced() const { return m_lastReplaced; }

    void clear();

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // A missing key gives the default; a key present with an empty value gives "".
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Decimal with a sign or hexadecimal after "$", "x", "X", "0x", "0X"; the default for
    // anything else (and for a missing key).
    qint32 readInteger(const QString& section, const QString& key, qint32 def) const;
    qint64 readInt64(const QString& section, const QString& key, qint64 def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint64 value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Section names in file order (repeats included once each as they stand).
    QStringList sections() const;
    // Key names of the first section of that name, in order (lines without "=" are left out).
    QStringList sectionKeys(const QString& section) const;
    // name=value lines (and lines without "=") of the first section of that name.
    QStringList sectionLines(const QString& section) const;

    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

private:
    // Names compared without regard to case, looked up by QStringView without making a folded
    // copy of the name: data sheets of several megabytes look up hundreds of thousands of keys.
    struct NoCaseHash
    {
        using is_transparent = void;
        size_t operator()(QStringView s) const noexcept;
    };
    struct NoCaseEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept;
    };
    using NameIndex = std::unordered_map<QString, int, NoCaseHash, NoCaseEqual>;

    // A line read from the file refers into the file's text (m_text), so reading a file makes
    // no string per line; a line written later keeps its own texts. Copies of the object share
    // the texts, which are never changed in place, so the views stay valid in every copy.
    struct Line
    {
        QStringView key; // the whole line when hasEq is false
        QStringView value;
        QString keyText; // the storage of key and value once written
        QString valueText;
        bool hasEq = true;

        void setKey(const QString& text)
        {
            keyText = text;
            key = keyText;
        }
        void setValue(const QString& text)
        {
            valueText = text;
            value = valueText;
        }
    };
    struct Section
    {
        QString name;
        std::vector<Line> lines;
        // key -> first line with that key; built only for sections longer than a short scan.
        NameIndex index;
        bool indexed = false;
    };

    // The first character without a code page 1251 form and where it stands, as an error text;
    // empty when every character has one.
    QString unencodableText() const;
    // The bytes updateFile() and createFile() write; false with the error text when they may not
    // be written (a partial object, a refused character).
    bool bytesToWrite(QByteArray& bytes, QString* error, Unencodable unencodable) const;
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& ensureSection(const QString& name);
    const Line* findLine(const QString& section, const QString& key) const;
    void rebuildSectionIndex();
    bool read(const QString& fileName, const QStringList* prefixes, QString* error);
    // Parses the text, keeping only the sections that the prefixes accept (all without them).
    void parse(const QString& text, const QStringList* prefixes);
    static void rebuildKeyIndex(Section& s);
    // The first line of the section with that key, or -1.
    static int findKey(const Section& s, QStringView key);
    // Notes in the index a line just appended to the section.
    static void keyAppended(Section& s);

    QString m_fileName;
    // The text the lines read from the file refer into; never changed in place.
    QString m_text;
    std::vector<Section> m_sections;
    NameIndex m_sectionIndex; // name -> first section with that name
    mutable int m_lastReplaced = 0;
    bool m_partial = false;
};
