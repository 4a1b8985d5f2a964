/*
 * Holds an INI file in memory as sections of lines whose keys and values are views into one
 * decoded text, so reading makes no string per line. Every way of reading ends in parse(), which
 * splits the text and builds the case-insensitive section index. Lookups go through findSection()
 * and findKey(), and sections longer than kScanLines lines also get a key index. Writes give lines
 * owned strings and keep both indexes current; whole-file output goes through toText() and
 * CodePage and is refused for a partial object.
 */
#include "IniFile.h"

#include "CodePage.h"
#include "NumberText.h"
#include "SafeWrite.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Every code unit up to and including the space counts as blank, so tabs, NUL and the '\r' left by
// a CRLF line end are trimmed as well.
bool isBlank(QChar c)
{
    // The class library trims every control character and the blank.
    return c.unicode() <= ' ';
}

QStringView trimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

} // namespace

IniFile::IniFile(const QString& fileName)
{
    load(fileName);
}

// One UTF-16 unit folded to its case-insensitive form (simple case folding).
static inline char16_t foldUnit(char16_t u)
{
    // ASCII letters fold without a table; other units use Qt's simple folding one UTF-16 unit at a
    // time, so folding never changes a name's length.
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
    return QChar::toCaseFolded(u);
}

// Mixes each folded unit in by XOR and multiply, so names that differ only in case hash alike, as
// NoCaseEqual needs for them to meet in a NameIndex.
size_t IniFile::NoCaseHash::operator()(QStringView s) const noexcept
{
    size_t h = 1469598103934665603ull;
    for (QChar c : s)
        h = (h ^ foldUnit(c.unicode())) * 1099511628211ull;
    return h;
}

bool IniFile::NoCaseEqual::operator()(QStringView a, QStringView b) const noexcept
{
    // Since folding keeps the length, names of different lengths can never match; units that are
    // already equal are not folded.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && foldUnit(a[i].unicode()) != foldUnit(b[i].unicode()))
            return false;
    return true;
}

void IniFile::rename(const QString& fileName, bool reload)
{
    if (reload)
        load(fileName);
    else
        m_fileName = fileName;
}

bool IniFile::load(const QString& fileName, QString* error)
{
    return read(fileName, nullptr, error);
}

bool IniFile::loadSections(const QString& fileName, const QStringList& prefixes, QString* error)
{
    // Set even when read() failed, after read()'s own clear() had reset it.
    const bool ok = read(fileName, &prefixes, error);
    m_partial = true;
    return ok;
}

bool IniFile::read(const QString& fileName, const QStringList* prefixes, QString* error)
{
    // The name is taken before the open, so a failed read still leaves the object pointing at that
    // file.
    m_fileName = fileName;
    clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // A missing file is not an error: the object simply stays empty.
        if (!f.exists())
            return true;
        if (error)
            *error = QStringLiteral("Не удалось открыть файл \"%1\": %2")
                         .arg(QFileInfo(fileName).absoluteFilePath(), f.errorString());
        return false;
    }
    parse(CodePage::decode(f.readAll()), prefixes);
    return true;
}

void IniFile::setBytes(const QByteArray& bytes)
{
    setText(CodePage::decode(bytes));
}

void IniFile::setText(const QString& text)
{
    parse(text, nullptr);
}

void IniFile::parse(const QString& text, const QStringList* prefixes)
{
    const QString keep = text; // the text may be this object's own
    clear();
    // Every view made below points into m_text, so it must hold the text before any line is split.
    m_text = keep;
    auto wanted = [prefixes](QStringView name) {
        if (!prefixes)
            return true;
        for (const QString& p : *prefixes)
            if (name.startsWith(p, Qt::CaseInsensitive))
                return true;
        return false;
    };
    Section* current = nullptr;
    const QStringView all(m_text);
    qsizetype pos = 0;
    const qsizetype n = all.size();
    // Room for every section at once: moving thousands of sections as the list grows costs
    // more than the count.
    size_t headers = 1;
    // Counts each '[' right after a newline, starting at one for a header on the first line. An
    // indented header is missed, which costs only a reallocation, because lines point into m_text
    // and current is set again after each push_back.
    for (qsizetype at = all.indexOf(QLatin1Char('\n')); at >= 0 && at + 1 < n;
         at = all.indexOf(QLatin1Char('\n'), at + 1))
        if (all[at + 1] == QLatin1Char('['))
            ++headers;
    m_sections.reserve(headers);
    while (pos < n) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = n;
        // Example: "  Width = 10 \r" gives key "Width" and value "10" after this trim and the ones
        // at '='.
        QStringView line = trimmed(all.mid(pos, end - pos));
        pos = end + 1;
        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;
        // A lone "[" is both front and back, so it is read as a key line; "[]" makes a section
        // with an empty name.
        if (line.front() == QLatin1Char('[') && line.back() == QLatin1Char(']')) {
            const QStringView name = line.mid(1, line.size() - 2);
            // With current null, the lines of a rejected section are dropped in the same way as
            // lines before the first section.
            if (!wanted(name)) {
                // The lines up to the next section are passed over.
                current = nullptr;
                continue;
            }
            m_sections.push_back(Section{name.toString(), {}, {}, false});
            current = &m_sections.back();
            continue;
        }
        if (!current)
            continue;
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        Line l;
        if (eq >= 0) {
            l.key = trimmed(line.left(eq));
            l.value = trimmed(line.mid(eq + 1));
        } else {
            l.key = line;
            l.hasEq = false;
        }
        // A line without '=' is kept but never indexed, though it still counts toward the
        // kScanLines length.
        const bool keyed = l.hasEq;
        current->lines.push_back(std::move(l));
        if (keyed)
            keyAppended(*current);
    }
    rebuildSectionIndex();
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    for (int i = 0; i < int(m_sections.size()); ++i)
        m_sectionIndex.try_emplace(m_sections[i].name, i);
}

// Sections up to this many lines are searched line by line: faster than hashing, and without
// an index node per key.
static constexpr size_t kScanLines = 24;

int IniFile::findKey(const Section& s, QStringView key)
{
    // Both paths give the first line with the key: the index keeps the first through try_emplace,
    // and the scan stops at the first match.
    if (s.indexed) {
        const auto it = s.index.find(key);
        return it == s.index.end() ? -1 : it->second;
    }
    const NoCaseEqual equal;
    for (size_t i = 0; i < s.lines.size(); ++i)
        if (s.lines[i].hasEq && equal(s.lines[i].key, key))
            return int(i);
    return -1;
}

void IniFile::keyAppended(Section& s)
{
    // An indexed section only adds the new key, keeping an earlier line of the same name. An
    // unindexed one builds its whole index once it passes kScanLines lines, e.g. when its 25th
    // line arrives.
    if (s.indexed)
        s.index.try_emplace(s.lines.back().key.toString(), int(s.lines.size()) - 1);
    else if (s.lines.size() > kScanLines)
        rebuildKeyIndex(s);
}

void IniFile::rebuildKeyIndex(Section& s)
{
    s.index.clear();
    // A section that shrinks to kScanLines lines or fewer, as after deleteKey(), goes back to
    // scanning.
    s.indexed = s.lines.size() > kScanLines;
    if (!s.indexed)
        return;
    for (int i = 0; i < int(s.lines.size()); ++i) {
        if (!s.lines[i].hasEq)
            continue;
        s.index.try_emplace(s.lines[i].key.toString(), i);
    }
}

void IniFile::clear()
{
    m_partial = false;
    m_sections.clear();
    m_sectionIndex.clear();
    m_text.clear();
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    const auto it = m_sectionIndex.find(QStringView(name));
    // The pointer is invalidated when ensureSection() appends a section.
    return it == m_sectionIndex.end() ? nullptr : &m_sections[size_t(it->second)];
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    const auto it = m_sectionIndex.find(QStringView(name));
    return it == m_sectionIndex.end() ? nullptr : &m_sections[size_t(it->second)];
}

IniFile::Section& IniFile::ensureSection(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    m_sections.push_back(Section{name, {}, {}, false});
    m_sectionIndex.try_emplace(name, int(m_sections.size()) - 1);
    return m_sections.back();
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const int i = findKey(*s, key);
    return i < 0 ? nullptr : &s->lines[size_t(i)];
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findLine(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Line* l = findLine(section, key);
    return l ? l->value.toString() : def;
}

qint32 IniFile::readInteger(const QString& section, const QString& key, qint32 def) const
{
    const Line* l = findLine(section, key);
    return l ? NumberText::toInt32Def(l->value, def) : def;
}

qint64 IniFile::readInt64(const QString& section, const QString& key, qint64 def) const
{
    const Line* l = findLine(section, key);
    return l ? NumberText::toInt64DefAnyHex(l->value, def) : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // Any nonzero integer reads as true; a value that is not a number gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    Section& s = ensureSection(section);
    const int i = findKey(s, key);
    // The line takes the key's letter case as passed and the new value, both as owned strings, so
    // it no longer refers into m_text.
    if (i >= 0) {
        Line& l = s.lines[size_t(i)];
        l.setKey(key);
        l.setValue(value);
        return;
    }
    Line l;
    l.setKey(key);
    l.setValue(value);
    s.lines.push_back(std::move(l));
    keyAppended(s);
}

void IniFile::writeInteger(const QString& section, const QString& key, qint64 value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::sections() const
{
    QStringList r;
    r.reserve(qsizetype(m_sections.size()));
    for (const Section& s : m_sections)
        r << s.name;
    return r;
}

QStringList IniFile::sectionKeys(const QString& section) const
{
    QStringList r;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.hasEq)
                r << l.key.toString();
    return r;
}

QStringList IniFile::sectionLines(const QString& section) const
{
    QStringList r;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines) {
            // Rebuilt from key and value, so blanks that stood around "=" in the file are gone.
            QString line = l.key.toString();
            if (l.hasEq) {
                line += QLatin1Char('=');
                line += l.value;
            }
            r << line;
        }
    return r;
}

void IniFile::eraseSection(const QString& section)
{
    // Every section of that name goes, as the first one is the only one that can be reached.
    std::erase_if(m_sections, [&](const Section& s) { return NoCaseEqual()(s.name, section); });
    // Removing sections shifts the positions the index holds, so it is rebuilt from scratch.
    rebuildSectionIndex();
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return;
    const int i = findKey(*s, key);
    if (i < 0)
        return;
    // Later lines shift down by one, so the key index is rebuilt rather than patched.
    s->lines.erase(s->lines.begin() + i);
    rebuildKeyIndex(*s);
}

QString IniFile::toText() const
{
    QString out;
    qsizetype size = 0;
    for (const Section& s : m_sections) {
        // 4 covers the brackets and CRLF of the header, 3 the "=" and CRLF of a line, and 2 the
        // blank line closing each section. Section "A" with "k=v" reserves 5 + 5 + 2 = 12, exactly
        // the length of "[A]\r\nk=v\r\n\r\n".
        size += s.name.size() + 4;
        for (const Line& l : s.lines)
            size += l.key.size() + l.value.size() + 3;
        size += 2;
    }
    out.reserve(size);
    const QLatin1String crlf("\r\n");
    for (const Section& s : m_sections) {
        out += QLatin1Char('[');
        out += s.name;
        out += QLatin1Char(']');
        out += crlf;
        for (const Line& l : s.lines) {
            out += l.key;
            if (l.hasEq) {
                out += QLatin1Char('=');
                out += l.value;
            }
            out += crlf;
        }
        out += crlf;
    }
    return out;
}

QByteArray IniFile::toBytes(int* replaced) const
{
    return CodePage::encode(toText(), replaced);
}

QString IniFile::unencodableText() const
{
    const auto bad = CodePage::firstUnencodableCharacter;
    for (const Section& s : m_sections) {
        // A key is checked before its value, so the first offending character in file order is the
        // one named.
        QString c = bad(s.name);
        if (!c.isEmpty())
            return QStringLiteral("символ \"%1\" в имени раздела [%2]").arg(c, s.name);
        for (const Line& l : s.lines) {
            c = bad(l.key);
            if (c.isEmpty())
                c = bad(l.value);
            if (!c.isEmpty())
                return QStringLiteral("символ \"%1\" в разделе [%2], ключ \"%3\"")
                    .arg(c, s.name, l.key.toString());
        }
    }
    return QString();
}

bool IniFile::bytesToWrite(QByteArray& bytes, QString* error, Unencodable unencodable) const
{
    if (m_partial) {
        if (error)
            *error = QStringLiteral("Файл \"%1\" прочитан не полностью и не может быть записан")
                         .arg(m_fileName);
        return false;
    }
    int replaced = 0;
    bytes = toBytes(&replaced);
    if (replaced > 0 && unencodable == Unencodable::Refuse) {
        // A refused write leaves lastReplaced() at zero.
        m_lastReplaced = 0;
        if (error)
            *error = QStringLiteral("Не удалось записать файл \"%1\": %2 не имеет кодировки 1251")
                         .arg(QFileInfo(m_fileName).absoluteFilePath(), unencodableText());
        return false;
    }
    m_lastReplaced = replaced;
    return true;
}

bool IniFile::updateFile(QString* error, Unencodable unencodable) const
{
    QByteArray bytes;
    // The && keeps the disk untouched when the bytes are refused.
    return bytesToWrite(bytes, error, unencodable) && writeFileAtomic(m_fileName, bytes, error);
}

bool IniFile::createFile(QString* error, bool* existed, Unencodable unencodable,
                         PendingSyncs* syncs) const
{
    // Reset first, so the flag is defined even when the bytes are refused.
    if (existed)
        *existed = false;
    QByteArray bytes;
    if (!bytesToWrite(bytes, error, unencodable))
        return false;
    QString why;
    bool created = false;
    if (writeNewFile(m_fileName, bytes, &why, existed, syncs, &created))
        return true;
    if (error)
        *error = fileWriteError(m_fileName, why, created);
    return false;
}
