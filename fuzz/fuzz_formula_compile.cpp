// The formula compiler over any text: split into words, compiled against an argument table of a
// few slots (so that a full table is met too), decoded back, and every slot given back.

#include "FormulaLanguage.h"
#include "FuzzSupport.h"
#include "untArgTable.h"

#include <QHash>

using namespace nodiconf::Formula;

namespace {
// X.a and X.уровень are numeric arguments (state IDs 8xx), Y.b and Z.c logical ones.
const QHash<QString, QString>& texts()
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("x.a"), QStringLiteral("10000801")},
        {QStringLiteral("x.уровень"), QStringLiteral("10000802")},
        {QStringLiteral("y.b"), QStringLiteral("11000001")},
        {QStringLiteral("z.c"), QStringLiteral("12000002")},
    };
    return t;
}
bool encode(const QString& word, QString& text)
{
    text = texts().value(word);
    return !text.isEmpty();
}
bool decode(const QString& text, QString& word)
{
    word = texts().key(text);
    return !word.isEmpty();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(fuzz::bytes(data + 1, size - 1));
    const SplitResult split = SplitTokens(text);
    TArgTable table;
    // The first byte chooses the table's size (0 to 255 slots) and the word limit.
    table.SetSize(quint16(data[0]) * 4);
    const quint32 limit = data[0] & 1 ? 0xFFFFFFFFu : quint32(data[0]);
    const CompileResult r = CompileFormula(split.words, limit, table, encode);
    if (!r.ok)
        return 0;
    QString decoded;
    if (DecodeFormula(r.code, table, decode, decoded))
        ReadsBackAsCompiled(r.code, decoded, table, encode);
    ReleaseCode(r.code, table);
    for (int s = 0; s < table.SlotCount; ++s)
        if (table.GetArgument(s).RefCount != 0) {
            fprintf(stderr, "slot %d keeps a reference after the code was given back\n", s);
            abort();
        }
    return 0;
}
