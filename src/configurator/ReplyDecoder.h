#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TDictionary;
class TElement;
class TIndex;

namespace nodiconf {

// The answers of a read decoded into a data sheet (the document's, or a copy of it): every answer
// is decoded, also after one failed.
//
// An answer is an argument-table slot, a piece of a formula (decoded into its text after the end
// mark or the first word of the last piece), or the value of the object or of the sub-entry with
// the answer's sub-index. The argument table is emptied only when the answers hold its slots; its
// reference counts then come from the formulas read with it, or from the formulas' present codes
// when none was. A formula whose reading began but never reached its end mark is a decoding
// error, so a batch read never saves a cut-short or stale formula.
class TReplyDecoder
{
public:
    // The argument text of a formula operand to its name (false when it has none).
    using ArgumentDecoder = std::function<bool(const QString& argumentText, QString& name)>;
    // A decoding error on an entry of the data sheet.
    using ErrorSink = std::function<void(const QString& text, const TElement* element)>;
    // An argument's name to its argument text (false when the catalogue has none).
    using ArgumentEncoder = std::function<bool(const QString& word, QString& argumentText)>;

    // With an encoder, a formula read is taken only when its text compiles back to the code read:
    // a code that no compile gives would otherwise be saved as a text that the next write
    // refuses, or compiles to another formula.
    TReplyDecoder(TDictionary& dictionary, ArgumentDecoder decodeArgument, ErrorSink onError,
                  ArgumentEncoder encodeArgument = {});

    // True when every answer was decoded.
    bool DecodeReplies(const QStringList& answers);
    bool DecodeReply(const QString& answer);

private:
    bool decodeFormulaPiece(TIndex& object, quint8 subIndex, const QString& data);
    void error(const QString& text, const TElement* element);

    TDictionary& m_dictionary;
    ArgumentDecoder m_decodeArgument;
    ErrorSink m_onError;
    ArgumentEncoder m_encodeArgument;
};

} // namespace nodiconf
