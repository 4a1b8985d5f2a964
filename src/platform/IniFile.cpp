#include "IniFile.h"

#include "CodePage.h"
#include "NumberText.h"
#include "SafeWrite.h"

#include <QFile>
#include <QFileInfo>

namespace {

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

QString IniFile::fold(const QString& name)
{
    return name.toCaseFolded();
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
    m_fileName = fileName;
    clear();
    QFile f(fileName);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл \"%1\": %2")
                         .arg(QFileInfo(fileName).absoluteFilePath(), f.errorString());
        return false;
    }
    setBytes(f.readAll());
    return true;
}

void IniFile::setBytes(const QByteArray& bytes)
{
    setText(CodePage::decode(bytes));
}

void IniFile::setText(const QString& text)
{
    clear();
    Section* current = nullptr;
    const QStringView all(text);
    qsizetype pos = 0;
    const qsizetype n = all.size();
    while (pos < n) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = n;
        QStringView line = trimmed(all.mid(pos, end - pos));
        pos = end + 1;
        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;
        if (line.front() == QLatin1Char('[') && line.back() == QLatin1Char(']')) {
            m_sections.push_back(Section{line.mid(1, line.size() - 2).toString(), {}, {}});
            current = &m_sections.back();
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        Line l;
        if (eq >= 0) {
            l.key = trimmed(line.left(eq)).toString();
            l.value = trimmed(line.mid(eq + 1)).toString();
            const QString k = fold(l.key);
            if (!current->index.contains(k))
                current->index.insert(k, int(current->lines.size()));
        } else {
            l.key = line.toString();
            l.hasEq = false;
        }
        current->lines.push_back(std::move(l));
    }
    rebuildSectionIndex();
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    for (int i = 0; i < int(m_sections.size()); ++i) {
        const QString k = fold(m_sections[i].name);
        if (!m_sectionIndex.contains(k))
            m_sectionIndex.insert(k, i);
    }
}

void IniFile::rebuildKeyIndex(Section& s)
{
    s.index.clear();
    for (int i = 0; i < int(s.lines.size()); ++i) {
        if (!s.lines[i].hasEq)
            continue;
        const QString k = fold(s.lines[i].key);
        if (!s.index.contains(k))
            s.index.insert(k, i);
    }
}

void IniFile::clear()
{
    m_sections.clear();
    m_sectionIndex.clear();
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    const auto it = m_sectionIndex.constFind(fold(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[it.value()];
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    const auto it = m_sectionIndex.constFind(fold(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[it.value()];
}

IniFile::Section& IniFile::ensureSection(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    m_sections.push_back(Section{name, {}, {}});
    m_sectionIndex.insert(fold(name), int(m_sections.size()) - 1);
    return m_sections.back();
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const auto it = s->index.constFind(fold(key));
    return it == s->index.constEnd() ? nullptr : &s->lines[it.value()];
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
    return l ? l->value : def;
}

qint32 IniFile::readInteger(const QString& section, const QString& key, qint32 def) const
{
    const Line* l = findLine(section, key);
    return l ? NumberText::toInt32Def(l->value, def) : def;
}

qint64 IniFile::readInt64(const QString& section, const QString& key, qint64 def) const
{
    const Line* l = findLine(section, key);
    return l ? NumberText::toInt64Def(l->value, def) : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    Section& s = ensureSection(section);
    const QString k = fold(key);
    const auto it = s.index.constFind(k);
    if (it != s.index.constEnd()) {
        Line& l = s.lines[it.value()];
        l.key = key;
        l.value = value;
        return;
    }
    s.lines.push_back(Line{key, value, true});
    s.index.insert(k, int(s.lines.size()) - 1);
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
                r << l.key;
    return r;
}

QStringList IniFile::sectionLines(const QString& section) const
{
    QStringList r;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            r << (l.hasEq ? l.key + QLatin1Char('=') + l.value : l.key);
    return r;
}

void IniFile::eraseSection(const QString& section)
{
    // Every section of that name goes, as the first one is the only one that can be reached.
    const QString k = fold(section);
    std::erase_if(m_sections, [&](const Section& s) { return fold(s.name) == k; });
    rebuildSectionIndex();
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return;
    const auto it = s->index.constFind(fold(key));
    if (it == s->index.constEnd())
        return;
    s->lines.erase(s->lines.begin() + it.value());
    rebuildKeyIndex(*s);
}

QString IniFile::toText() const
{
    QString out;
    qsizetype size = 0;
    for (const Section& s : m_sections) {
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

bool IniFile::updateFile(QString* error) const
{
    int replaced = 0;
    const QByteArray bytes = toBytes(&replaced);
    m_lastReplaced = replaced;
    return writeFileAtomic(m_fileName, bytes, error);
}
