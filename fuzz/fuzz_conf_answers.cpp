// The configurator's decoding of device answers: the input's lines are the answers of reads of
// a data sheet with values, arrays, records, the argument table and formulas.

#include "FuzzSupport.h"
#include "ReplyDecoder.h"
#include "untDataTransfer.h"
#include "untDictionary.h"
#include "untIndex.h"

#include <memory>

using namespace nodiconf;

namespace {
std::unique_ptr<TDictionary> g_sheet;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    g_sheet = std::make_unique<TDictionary>();
    QString error;
    if (!g_sheet->LoadFromFile(fuzz::testData() + QStringLiteral("datasheet-document-formulas.ini"),
                               &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Reads one after the other on the same document, separated by an empty line.
    const QStringList reads =
        QString::fromLatin1(fuzz::bytes(data, size)).split(QStringLiteral("\n\n"));
    TDictionary sheet;
    sheet.Assign(*g_sheet);
    for (const QString& read : reads) {
        const QStringList answers = read.split(QLatin1Char('\n'));
        TReplyDecoder decoder(
            sheet,
            [](const QString& argumentText, QString& name) {
                name = QStringLiteral("Объект.") + argumentText;
                return !argumentText.startsWith(QLatin1Char('F'));
            },
            [](const QString&, const TElement*) {});
        decoder.DecodeReplies(answers);
        for (const QString& answer : answers) {
            quint16 index;
            quint8 sub, length;
            QString part;
            if (!TDataTransfer::ParseAnswer(answer, index, part, length, sub))
                continue;
            if (TIndex* object = sheet.FindIndex(index)) {
                TDataTransfer::FindSub(*object, sub);
                TDataTransfer::DecodeValue(*object, part);
            }
        }
    }
    return 0;
}
