#include "CodePage.h"

#include <QHash>
#include <QStringDecoder>
#include <array>

namespace {

// Code page 1251 is a single-byte code page; its tables are made once from Qt's converter, so
// conversions in the hot paths (data sheets of several megabytes) are plain table look-ups.
struct Tables
{
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, uchar> fromUnicode;

    Tables()
    {
        QStringDecoder dec("windows-1251", QStringDecoder::Flag::Stateless);
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString s = dec.isValid() ? dec(QByteArray(&c, 1)) : QString();
            const char16_t u = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
            toUnicode[b] = u;
            if (u != 0xFFFD)
                fromUnicode.insert(u, uchar(b));
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

namespace CodePage {

QString decode(const char* data, qsizetype size)
{
    const auto& t = tables().toUnicode;
    QString out(size, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < size; ++i)
        o[i] = QChar(t[uchar(data[i])]);
    return out;
}

QString decode(const QByteArray& bytes)
{
    return decode(bytes.constData(), bytes.size());
}

bool canEncode(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return true;
    return tables().fromUnicode.contains(u);
}

qsizetype firstUnencodable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!canEncode(text.at(i)))
            return i;
    return -1;
}

bool canEncode(const QString& text)
{
    return firstUnencodable(text) < 0;
}

QByteArray encode(const QString& text, int* replaced)
{
    const auto& map = tables().fromUnicode;
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    int bad = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            o[i] = char(u);
            continue;
        }
        const auto it = map.constFind(u);
        if (it == map.constEnd()) {
            o[i] = '?';
            ++bad;
        } else {
            o[i] = char(it.value());
        }
    }
    if (replaced)
        *replaced = bad;
    return out;
}

} // namespace CodePage
