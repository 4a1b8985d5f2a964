// The formula decoder over any code: the input is the argument table's slots and the code's
// 16-bit words, as a device could answer them.

#include "FormulaLanguage.h"
#include "FuzzSupport.h"
#include "untArgTable.h"

#include <QHash>

using namespace nodiconf::Formula;

namespace {
bool decode(const QString& text, QString& word)
{
    // Every argument text that begins with a digit other than 0 has a name.
    if (text.isEmpty() || text.at(0) == QLatin1Char('0'))
        return false;
    word = QStringLiteral("obj.") + text;
    return true;
}
bool encode(const QString& word, QString& text)
{
    if (!word.startsWith(QStringLiteral("obj.")))
        return false;
    text = word.mid(4).toUpper();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

// Input: one byte of slot count n, n slots of 4 bytes (their texts as 8 hex digits), then the
// code as little-endian 16-bit words.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TArgTable table;
    const size_t slotCount = data[0];
    size_t at = 1;
    for (size_t s = 0; s < slotCount && at + 4 <= size; ++s, at += 4)
        table.SetText(int(s), QString::fromLatin1(fuzz::bytes(data + at, 4).toHex().toUpper()));
    QList<int> code;
    for (; at + 2 <= size; at += 2)
        code << (data[at] | (data[at + 1] << 8));
    QString text;
    if (DecodeFormula(code, table, decode, text))
        ReadsBackAsCompiled(code, text, table, encode);
    return 0;
}
