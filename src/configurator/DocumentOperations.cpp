// The configurator document's device operations: read all, write all, read and write the
// selected entry, and compare with the device.

#include "ConfiguratorDocument.h"

#include "NumberText.h"
#include "ReplyDecoder.h"
#include "untArgTable.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untIndex.h"
#include "untSub.h"

namespace nodiconf {

namespace {

// Serves as the filter for addNodeRequests when the formula objects are read or written together
// with the argument table.
bool isFormula(const TElement& e)
{
    return e.DataType == TElement::DataTypeFormula;
}

// The journal lines of the operations, by operation number.
struct OperationTexts
{
    const char16_t* success;
    const char16_t* cancelled;
    const char16_t* failed;
};
// finish and the success lines index this table by the operation number, so each DeviceProgress
// operation constant used with it must be 0 to 4 and name its own row: success, cancelled, failed.
const OperationTexts kTexts[] = {
    {u"Все параметры прочитанны успешно", u"Операция чтения отменена пользователем",
     u"Ошибка чтения параметров"},
    {u"Все параметры записаны успешно", u"Операция записи отменена пользователем",
     u"Ошибка записи параметров"},
    {u"Параметр прочитан успешно", u"Операция чтения отменена пользователем",
     u"Ошибка чтения параметра"},
    {u"Параметр записан успешно", u"Операция записи отменена пользователем",
     u"Ошибка записи параметра"},
    {u"Все параметры в файле и в приборе совпадают", u"Операция сравнения отменена пользователем",
     u"Ошибка сравнения параметров"},
};

// Turns a null-terminated UTF-16 literal of kTexts into a QString.
QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Two values agree: integers as numbers (the file may keep "50" where the device answered
// "0x32"), anything else as texts.
bool sameValue(const TElement& a, const TElement& b)
{
    // Identical texts agree without parsing, whatever the value class.
    if (a.ParameterValue == b.ParameterValue)
        return true;
    // Only when both entries are integers is the numeric comparison tried; any other mismatch of
    // texts is a difference.
    if (a.ValueClass != TElement::ClassInteger || b.ValueClass != TElement::ClassInteger)
        return false;
    // If either text does not parse, the values differ, as their texts already did.
    const auto x = NumberText::toInt64(a.ParameterValue);
    const auto y = NumberText::toInt64(b.ParameterValue);
    return x && y && *x == *y;
}

// The file's entry and the device's agree in everything the data sheet and the device carry.
bool agree(const TElement& file, const TElement& device)
{
    // Entries are paired by position by the caller, so index and sub-index are not compared here;
    // only the parameter value tolerates a different spelling, while the limits and default value
    // must match as texts.
    return file.Kind == device.Kind && file.Loaded == device.Loaded &&
           file.Hidden == device.Hidden && file.FormulaCode == device.FormulaCode &&
           file.ObjectType == device.ObjectType && file.DataType == device.DataType &&
           file.AccessType == device.AccessType && file.PDOMapping == device.PDOMapping &&
           file.ParameterName == device.ParameterName && file.HighLimit == device.HighLimit &&
           file.LowLimit == device.LowLimit && file.DefaultValue == device.DefaultValue &&
           sameValue(file, device) && file.Denotation == device.Denotation &&
           file.SpareText == device.SpareText;
}

} // namespace

// --- The device operations -------------------------------------------------------------------

TConfiguratorDocument::Outcome TConfiguratorDocument::run(int operation, const Builder& build,
                                                          QStringList* answers)
{
    // The transfer's callbacks capture the document's own progress state by reference, so they
    // stay valid for every later run that replaces them.
    TProgressState& progress = m_progress;
    TDataTransfer& transfer = *m_transfer;
    transfer.Connection()->SetTraceLines(m_traceLines);
    transfer.OnProgress = [&progress] { progress.Step(); };
    transfer.OnError = [&progress](const QString& e) { progress.ShowTransferError(e); };

    // A comparison starts straight in the exchanging phase; the other operations first show the
    // preparing phase while the request list is built.
    progress.SetOperation(operation);
    DeviceProgress::SetPhase(progress, operation == DeviceProgress::opCompare
                                           ? DeviceProgress::phExchanging
                                           : DeviceProgress::phPreparing);
    progress.Start();

    QStringList list;
    const TElement* culprit = nullptr;
    QString error;
    // The builder names the entry it could not turn into requests; with no culprit the journal
    // line has no node and no object.
    if (!build(list, culprit, error)) {
        // Nothing has been sent: the list is whole or not at all.
        AddMessage(2, culprit ? FindElementNode(culprit) : QModelIndex(), error,
                   culprit ? culprit->ParameterName : NoObject);
        // Progress is finished here because finish returns early for NotBuilt without finishing
        // it.
        progress.Finish();
        return Outcome::NotBuilt;
    }

    DeviceProgress::SetPhase(progress, DeviceProgress::phExchanging);
    // The progress maximum is the number of requests in the list.
    progress.SetMaximum(int(list.size()));
    const bool* cancel = progress.CancelFlag();
    // With an answer list the replies are collected for decoding; without one the requests are
    // only sent.
    const bool ok =
        answers ? transfer.Exchange(list, *answers, cancel) : transfer.Send(list, cancel);
    // A set cancel flag wins over a transfer that reported success, so a late cancel is still
    // reported as Cancelled; Failed means the transfer failed without a cancel.
    if (ok && !*cancel)
        return Outcome::Done;
    return *cancel ? Outcome::Cancelled : Outcome::Failed;
}

void TConfiguratorDocument::finish(int operation, Outcome outcome, const QModelIndex& node,
                                   const QString& object)
{
    // Done logs nothing here: each caller adds its own success line and exit code first, because
    // only the caller knows whether decoding succeeded.
    const OperationTexts& t = kTexts[operation];
    switch (outcome) {
    case Outcome::Done:
        break;
    case Outcome::Cancelled:
        AddMessage(1, node, text(t.cancelled), object);
        setExitCode(1);
        break;
    case Outcome::Failed:
        AddMessage(2, node, text(t.failed), object);
        setExitCode(4);
        break;
    // The refusal goes through refuseData, and the panel is not shown, since run has already
    // logged the error and finished the progress.
    case Outcome::NotBuilt:
        refuseData();
        return;
    }
    // Every other outcome, Done included, shows the panel and ends the progress display.
    ShowMessagesPanel(true);
    m_progress.Finish();
}

bool TConfiguratorDocument::buildReadAll(QStringList& list, const TElement*& culprit,
                                         QString& error) const
{
    // The argument table's read requests precede every object's, and are added only when the data
    // sheet has formulas.
    if (m_dictionary.HasFormulas)
        m_transfer->AddArgTableReadRequests(*m_dictionary.ArgTable, list);
    return addNodeRequests(
        false, [](const TElement&) { return true; }, list, culprit, error);
}

bool TConfiguratorDocument::addNodeRequests(bool write,
                                            const std::function<bool(const TElement&)>& take,
                                            QStringList& list, const TElement*& culprit,
                                            QString& error) const
{
    // Objects are visited in tree order, so requests follow data-sheet order; nodes without an
    // entry are skipped.
    for (const QModelIndex& node : m_tree.ObjectNodes()) {
        const TElement* e = m_tree.Element(node);
        if (!e || !take(*e))
            continue;
        const bool added = write ? m_transfer->AddWriteRequests(e, list, &error)
                                 : m_transfer->AddReadRequests(e, list, &error);
        // The first entry that cannot be turned into requests stops the walk; run then discards
        // the whole list, so nothing is sent.
        if (!added) {
            culprit = e;
            return false;
        }
    }
    return true;
}

bool TConfiguratorDocument::ReadAll()
{
    QStringList answers;
    const Outcome outcome = run(
        DeviceProgress::opReadAll,
        [this](QStringList& list, const TElement*& culprit, QString& error) {
            return buildReadAll(list, culprit, error);
        },
        &answers);
    // The replies are decoded into the file's own data sheet; the journal lines have no node and
    // no object.
    return finishRead(DeviceProgress::opReadAll, outcome, answers, QModelIndex(), NoObject);
}

bool TConfiguratorDocument::finishRead(int operation, Outcome outcome, const QStringList& answers,
                                       const QModelIndex& node, const QString& object)
{
    // Decoding runs only after a complete exchange. A decoding failure sets exit code 5 and logs
    // no success line, but finish still shows the panel.
    bool ok = outcome == Outcome::Done;
    if (ok) {
        DeviceProgress::SetPhase(m_progress, DeviceProgress::phDecoding);
        ok = DecodeReplies(m_dictionary, answers);
        if (ok) {
            AddMessage(4, node, text(kTexts[operation].success), object);
            setExitCode(0);
        } else {
            setExitCode(5);
        }
    }
    finish(operation, outcome, node, object);
    // The tree is repainted after every outcome, so the values and icons shown follow whatever the
    // data sheet now holds.
    m_tree.Repaint();
    return ok;
}

bool TConfiguratorDocument::WriteAll()
{
    // A formula that does not compile is met by the compiling and again by the check.
    const Command command(*this);
    // The compile result is not checked here; CheckAllValues alone decides whether anything is
    // sent.
    CompileAllFormulas();
    if (!CheckAllValues()) {
        refuseData();
        return false;
    }
    const Outcome outcome = run(
        DeviceProgress::opWriteAll,
        [this](QStringList& list, const TElement*& culprit, QString& error) {
            // A failure in the table's requests leaves the culprit null, so the journal line has
            // no node.
            if (m_dictionary.HasFormulas &&
                !m_transfer->AddArgTableWriteRequests(*m_dictionary.ArgTable, list, &error))
                return false;
            // Every object that is not read-only, const objects too.
            return addNodeRequests(
                true, [](const TElement& e) { return !e.IsReadOnly(); }, list, culprit, error);
        },
        nullptr);
    // Only a complete write logs success and exit code 0; cancel and failure are logged by finish.
    if (outcome == Outcome::Done) {
        AddMessage(4, QModelIndex(), text(kTexts[DeviceProgress::opWriteAll].success), NoObject);
        setExitCode(0);
    }
    finish(DeviceProgress::opWriteAll, outcome, QModelIndex(), NoObject);
    return outcome == Outcome::Done;
}

bool TConfiguratorDocument::ReadSelected()
{
    // The focused node is taken once, so the request and the journal line both name the node that
    // was focused when the operation started.
    const QModelIndex node = m_focused;
    const TElement* element = m_tree.Element(node);
    // The root or no focus yields false, with no progress and no message.
    if (!element)
        return false;
    QStringList answers;
    const Outcome outcome = run(
        DeviceProgress::opReadSelected,
        [this, element](QStringList& list, const TElement*& culprit, QString& error) {
            // The selected argument table is read alone, with no object requests.
            if (element->DataType == TElement::DataTypeArgTable) {
                m_transfer->AddArgTableReadRequests(*m_dictionary.ArgTable, list);
                return true;
            }
            if (element->DataType == TElement::DataTypeFormula) {
                // The formulas share the table: all of them are read with it.
                m_transfer->AddArgTableReadRequests(*m_dictionary.ArgTable, list);
                return addNodeRequests(false, isFormula, list, culprit, error);
            }
            // The culprit is set before building, so a failure names the selected entry.
            culprit = element;
            return m_transfer->AddReadRequests(element, list, &error);
        },
        &answers);
    return finishRead(DeviceProgress::opReadSelected, outcome, answers, node,
                      element->ParameterName);
}

bool TConfiguratorDocument::WriteSelected()
{
    const QModelIndex node = m_focused;
    TElement* element = m_tree.Element(node);
    // m_valueChanged stays set only while the checks run, and every path clears it before anything
    // is sent.
    m_valueChanged = true;
    bool valid = CheckNode(node);
    // An array or record sends its sub-entries: each of them must be valid too.
    if (element && element->IsContainer() && !checkWrittenSubs(node))
        valid = false;
    if (!valid) {
        m_valueChanged = false;
        refuseData();
        return false;
    }
    // A read-only entry shows a box and returns true without sending anything.
    if (element->IsReadOnly()) {
        errorBox(QStringLiteral("Данный параметр доступен только для чтения"));
        m_valueChanged = false;
        return true;
    }
    m_valueChanged = false;
    // The table and the formulas go together: the formulas' codes name the table's slots, so
    // neither is written without the other, and the table is rebuilt from every formula first.
    const bool withTable = element->DataType == TElement::DataTypeFormula ||
                           element->DataType == TElement::DataTypeArgTable;
    if (withTable && !CompileAllFormulas()) {
        // A formula that does not compile would leave the table without its arguments.
        refuseData();
        return false;
    }
    const Outcome outcome = run(
        DeviceProgress::opWriteSelected,
        [this, element, withTable](QStringList& list, const TElement*& culprit, QString& error) {
            // Whichever formula or the table is selected, the whole table and every formula object
            // are written together.
            if (withTable) {
                if (!m_transfer->AddArgTableWriteRequests(*m_dictionary.ArgTable, list, &error))
                    return false;
                return addNodeRequests(true, isFormula, list, culprit, error);
            }
            culprit = element;
            return m_transfer->AddWriteRequests(element, list, &error);
        },
        nullptr);
    if (outcome == Outcome::Done) {
        AddMessage(4, node, text(kTexts[DeviceProgress::opWriteSelected].success),
                   element->ParameterName);
        setExitCode(0);
    }
    finish(DeviceProgress::opWriteSelected, outcome, node, element->ParameterName);
    return outcome == Outcome::Done;
}

bool TConfiguratorDocument::CompareWithDevice()
{
    QStringList answers;
    // The copy is filled only after the request list is built, so it matches the file at the
    // moment of sending; replies are decoded into the copy and leave the file untouched.
    TDictionary copy;
    const Outcome outcome = run(
        DeviceProgress::opCompare,
        [this, &copy](QStringList& list, const TElement*& culprit, QString& error) {
            if (!buildReadAll(list, culprit, error))
                return false;
            copy.Assign(m_dictionary);
            return true;
        },
        &answers);
    bool ok = outcome == Outcome::Done;
    if (ok) {
        // The return value reports only whether decoding succeeded, not whether the file and
        // device agree; differences are logged with exit codes by logDifferences.
        ok = DecodeReplies(copy, answers);
        if (!ok) {
            setExitCode(5);
        } else if (logDifferences(copy)) {
            AddMessage(4, QModelIndex(), text(kTexts[DeviceProgress::opCompare].success), NoObject);
            setExitCode(0);
        }
    }
    finish(DeviceProgress::opCompare, outcome, QModelIndex(), NoObject);
    return ok;
}

bool TConfiguratorDocument::logDifferences(const TDictionary& copy)
{
    const MessageBatch batch(*this);
    bool equal = true;
    // The tables differ if the file has formulas and the device copy has none, or if the tables'
    // contents differ; that sets exit code 7.
    if ((m_dictionary.HasFormulas && !copy.HasFormulas) ||
        !m_dictionary.ArgTable->Equals(*copy.ArgTable)) {
        equal = false;
        AddMessage(1, QModelIndex(),
                   QStringLiteral("Таблицы аргументов в файле и приборе различаются"), NoObject);
        setExitCode(7);
    }
    const QString inDevice = QStringLiteral("Значение в приборе: ");
    // Objects are paired by position, which holds because the copy was assigned from the file
    // before decoding; the walk stops at the shorter data sheet.
    for (int i = 0; i < m_dictionary.Count() && i < copy.Count(); ++i) {
        const TIndex* file = m_dictionary.GetIndex(i);
        const TIndex* device = copy.GetIndex(i);
        // Only objects the tree shows are compared, with the same index range and hidden rule as
        // the tree.
        if (!TDictionaryTree::IsTreeObjectIndex(file->Index) || file->Hidden)
            continue;
        // A differing object logs one line with the device's value, and its sub-entries are then
        // not compared.
        if (!agree(*file, *device)) {
            equal = false;
            AddMessage(1, FindElementNode(file),
                       inDevice + device->DisplayValue(device->ParameterValue),
                       file->ParameterName);
            continue;
        }
        // Sub-entries are paired by position, and only those the tree shows are compared.
        for (int j = 0; j < file->SubCount() && j < device->SubCount(); ++j) {
            const TSub* f = file->GetSub(j);
            const TSub* d = device->GetSub(j);
            if (!TDictionaryTree::IsTreeSubIndex(f->SubIndex) || f->Hidden)
                continue;
            if (!agree(*f, *d)) {
                equal = false;
                AddMessage(1, FindElementNode(f), inDevice + d->DisplayValue(d->ParameterValue),
                           f->ParameterName);
            }
        }
    }
    return equal;
}

// --- Decoding --------------------------------------------------------------------------------

TReplyDecoder TConfiguratorDocument::decoderFor(TDictionary& dictionary)
{
    // The error callback captures the dictionary being decoded by reference, so the decoder must
    // not outlive it; each caller uses it only as a temporary.
    return TReplyDecoder(
        dictionary,
        [this](const QString& argumentText, QString& name) {
            return m_formulas.DecodeArgument(argumentText, name);
        },
        [this, &dictionary](const QString& text, const TElement* element) {
            decodeError(text, dictionary, element);
        },
        [this](const QString& word, QString& argumentText) {
            return m_formulas.EncodeArgument(word, argumentText);
        });
}

bool TConfiguratorDocument::DecodeReplies(TDictionary& dictionary, const QStringList& answers)
{
    // All decoding errors of one reply list are added under one message batch.
    const MessageBatch batch(*this);
    return decoderFor(dictionary).DecodeReplies(answers);
}

bool TConfiguratorDocument::DecodeReply(TDictionary& dictionary, const QString& answer)
{
    return decoderFor(dictionary).DecodeReply(answer);
}

QModelIndex TConfiguratorDocument::nodeFor(const TDictionary& dictionary,
                                           const TElement* element) const
{
    if (!element)
        return {};
    // The file's own entries map straight to their nodes.
    if (&dictionary == &m_dictionary)
        return FindElementNode(element);
    // An entry of a copy: the file's entry at the same index and sub-index.
    if (element->Kind == TElement::KindIndex) {
        const auto* o = static_cast<const TIndex*>(element);
        return FindElementNode(m_dictionary.FindIndex(o->Index));
    }
    // A sub-entry of the copy maps through its parent's index and its sub-index: for example,
    // sub-index 3 of object 0x2001 finds the file's object 0x2001 and then its sub-index 3. With
    // no such object in the file, the node is invalid.
    const auto* s = static_cast<const TSub*>(element);
    const TIndex* o = m_dictionary.FindIndex(s->ParentIndex);
    return o ? FindElementNode(TDataTransfer::FindSub(*o, s->SubIndex)) : QModelIndex();
}

QString TConfiguratorDocument::objectName(const TElement* element,
                                          const TDictionary& dictionary) const
{
    if (element->Kind == TElement::KindIndex)
        return element->ParameterName;
    const auto* s = static_cast<const TSub*>(element);
    const TIndex* o = dictionary.FindIndex(s->ParentIndex);
    return (o ? o->ParameterName : QString()) + QStringLiteral(" \\ ") + s->ParameterName;
}

void TConfiguratorDocument::decodeError(const QString& message, const TDictionary& dictionary,
                                        const TElement* element)
{
    AddMessage(2, nodeFor(dictionary, element), message, objectName(element, dictionary));
}

} // namespace nodiconf
