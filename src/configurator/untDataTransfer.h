#pragma once

#include "untTransferCore.h"

#include <QString>
#include <QStringList>

class SerialCapture;
class TArgTable;
class TDictionary;
class TElement;
class TIndex;
class TProcessCtrl;
class TSub;

namespace nodiconf {

// The configurator's request runner: turns parameters, formulas and the argument table of a data
// sheet into request lines for the device, and the value part of an answer back into a parameter
// value.
//
// Request lines and answers as the codec lays them out (RequestCodec, through the core); a device
// is addressed by the triple controller, bus, node.
//
// Every builder and the value coding check a value before it becomes a line: a value that does
// not fit its bytes, a number text that is no number, hex data of the wrong form or a length the
// two-digit field cannot carry make the builder fail with an error text and add nothing, so no
// line that the device would misread ever leaves the program.
//
// The runs: a failed line with an error callback set calls it and returns at once with the port
// left open; every other run closes the port at its end (completed, cancelled, or failed without
// a callback).
class TDataTransfer : public TTransferCore
{
public:
    // Not a request: closes a group of lines that a read run may cut short (the pieces of one
    // formula, the slots of the argument table). The runs never send it.
    static QString SectionBreak() { return QStringLiteral("Section Break"); }
    static bool IsSectionBreak(const QString& line) { return line == SectionBreak(); }

    // A link of 7 attempts over the document's capture component (not owned); the data sheet in
    // which answers are looked up (not owned). Address 0, 0, 0; no callbacks. The link follows
    // the run context (not owned; none: an interactive run) when a port cannot be opened.
    TDataTransfer(SerialCapture* capture, TDictionary* dictionary,
                  TProcessCtrl* processCtrl = nullptr);

    TDataTransfer(const TDataTransfer&) = delete;
    TDataTransfer& operator=(const TDataTransfer&) = delete;

    // The length field and the data field of a write line for one element. False with an error
    // text (and text unchanged) when the value cannot be sent as it is.
    static bool EncodeValue(const TElement& element, QString& text, QString* error = nullptr);
    // Stores an answer's data (hex text) as the element's ParameterValue: integers of unsigned
    // types as "0x" + data, of signed types as a decimal text (sign-extended from the bytes
    // answered), strings as their characters, anything else as the hex text. False, with the
    // value unchanged, for data that cannot be read.
    static bool DecodeValue(TElement& element, const QString& data);

    // Append the lines of one element (nothing for none). An array or record gives one line per
    // sub-entry under that sub-entry's own sub-index (1 to 254; the count entry 0 is never read
    // or written), leaving out hidden ones and, when writing, read-only ones. False with an
    // error text when one of its values or lengths cannot be carried; the list is then left as
    // it was.
    bool AddReadRequests(const TElement* element, QStringList& list,
                         QString* error = nullptr) const;
    bool AddWriteRequests(const TElement* element, QStringList& list,
                          QString* error = nullptr) const;
    // The argument table: every slot read, followed by a section break; written up to and
    // including the first free slot. A slot text that is not eight hex digits, or a used slot
    // after the first free one, fails the write list.
    void AddArgTableReadRequests(const TArgTable& table, QStringList& list) const;
    bool AddArgTableWriteRequests(const TArgTable& table, QStringList& list,
                                  QString* error = nullptr) const;

    // Runs a list of write lines. True when all ran and the cancel flag is clear.
    bool Send(const QStringList& list, const bool* cancel);
    // Runs a list of read lines and keeps the answers, one per line sent, in order. An answer that
    // ends its group skips the rest of that group up to its section break (each skipped line
    // counts for the progress), provided those lines ask for the answered object: a group is the
    // pieces of one formula or the slots of the table. On a cancel the line being sent keeps the
    // link's previous answer. True when all ran and the flag is clear.
    bool Exchange(const QStringList& list, QStringList& answers, const bool* cancel);

    // The answer ends its group: a free slot of the argument table, or a formula piece that holds
    // the formula's end mark. An answer that cannot be read ends nothing.
    bool GroupEnds(const QString& answer) const;

    // The entry an answer to a parameter line is for: the object with the answer's index, or for
    // an array or record its sub-entry with the answer's sub-index. None when the data sheet has
    // no such entry, so an answer never lands on another sub-entry than the one asked for.
    TElement* FindAnswerElement(const QString& answer) const;
    // The sub-entry with that sub-index, or none.
    static TSub* FindSub(const TIndex& object, quint8 subIndex);

    TDictionary* Dictionary;

private:
    void Progress();
    // After the answer to line i ended its group: the position of the group's section break, or
    // i when the lines after it are no group of the same object.
    qsizetype GroupEnd(const QStringList& list, qsizetype i);
};

} // namespace nodiconf
