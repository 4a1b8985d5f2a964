#include "ConfiguratorDocument.h"

#include "FormulaLanguage.h"
#include "NumberText.h"
#include "Paths.h"
#include "Prompts.h"
#include "untArgTable.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untIndex.h"
#include "untProcessCtrl.h"
#include "untSub.h"

#include <QFileInfo>
#include <algorithm>

namespace {

constexpr quint8 ObjectTypeArray = 8;
constexpr quint8 ObjectTypeRecord = 9;
constexpr quint8 AccessReadOnly = 1;
// The read lines of a formula go up to this piece.
constexpr int MaxFormulaPieces = 254;

const QString NoObject = QStringLiteral("-");

bool isFormula(const TElement& e)
{
    return e.DataType == TElement::DataTypeFormula;
}

bool isContainer(const TElement& e)
{
    return e.ObjectType == ObjectTypeArray || e.ObjectType == ObjectTypeRecord;
}

// The journal lines of the operations, by operation number.
struct OperationTexts
{
    const char16_t* success;
    const char16_t* cancelled;
    const char16_t* failed;
};
const OperationTexts Texts[] = {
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

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Two values agree: integers as numbers (the file may keep "50" where the device answered
// "0x32"), anything else as texts.
bool sameValue(const TElement& a, const TElement& b)
{
    if (a.ParameterValue == b.ParameterValue)
        return true;
    if (a.ValueClass != TElement::ClassInteger || b.ValueClass != TElement::ClassInteger)
        return false;
    const auto x = NumberText::toInt64(a.ParameterValue);
    const auto y = NumberText::toInt64(b.ParameterValue);
    return x && y && *x == *y;
}

// The file's entry and the device's agree in everything the data sheet and the device carry.
bool agree(const TElement& file, const TElement& device)
{
    return file.Kind == device.Kind && file.Loaded == device.Loaded &&
           file.Hidden == device.Hidden && file.FormulaCode == device.FormulaCode &&
           file.ObjectType == device.ObjectType && file.DataType == device.DataType &&
           file.AccessType == device.AccessType && file.PDOMapping == device.PDOMapping &&
           file.ParameterName == device.ParameterName && file.HighLimit == device.HighLimit &&
           file.LowLimit == device.LowLimit && file.DefaultValue == device.DefaultValue &&
           sameValue(file, device) && file.Denotation == device.Denotation &&
           file.SpareText == device.SpareText;
}

// Every slot's reference count becomes the number of operands that the formulas' codes hold
// for it, up to each code's end mark.
void countReferences(TDictionary& dictionary)
{
    TArgTable& table = *dictionary.ArgTable;
    QList<int> counts(TArgTable::MaxSlots, 0);
    for (int i = 0; i < dictionary.Count(); ++i) {
        const TIndex* o = dictionary.GetIndex(i);
        if (o->DataType != TElement::DataTypeFormula)
            continue;
        for (int w : o->FormulaCode) {
            if (w == Formula::EndOfCode)
                break;
            if (w >= Formula::OperandBase)
                ++counts[w & 0xFF];
        }
    }
    for (int s = 0; s < table.SlotCount; ++s)
        table.SetRefCount(s, counts[s]);
}

} // namespace

TConfiguratorDocument::TConfiguratorDocument(TProcessCtrl* processCtrl)
    : Formulas(Hooks()), m_processCtrl(processCtrl),
      m_transfer(std::make_unique<TDataTransfer>(&Capture, &Dictionary)), m_ownProgress(Hooks())
{
    Formulas.Dictionary = &Dictionary;
    Tree.Clear();
    m_focused = Tree.Root();
}

TConfiguratorDocument::~TConfiguratorDocument()
{
    // The link goes before the port and capture it uses.
    m_transfer.reset();
}

// --- Run mode, exit code, journal ------------------------------------------------------------

TProcessCtrl* TConfiguratorDocument::ctrl() const
{
    return m_processCtrl ? m_processCtrl : TProcessCtrl::Instance();
}

bool TConfiguratorDocument::batch() const
{
    const TProcessCtrl* c = ctrl();
    return c && c->IsBatch();
}

bool TConfiguratorDocument::dialogMode() const
{
    const TProcessCtrl* c = ctrl();
    return c && c->DialogMode;
}

void TConfiguratorDocument::setExitCode(int code)
{
    if (TProcessCtrl* c = ctrl())
        c->ExitCode = code;
}

void TConfiguratorDocument::errorBox(const QString& message)
{
    if (!batch())
        Prompts::instance().error(nullptr, message);
}

RunHooks TConfiguratorDocument::Hooks()
{
    RunHooks h;
    h.runMode = [this] {
        const TProcessCtrl* c = ctrl();
        return c ? c->RunMode : RunHooks::Interactive;
    };
    h.setExitCode = [this](int code) { setExitCode(code); };
    h.message = [this](quint8 kind, const QString& message, const QString& object) {
        AddMessage(kind, m_checkedNode, message, object);
    };
    h.showMessagesPanel = [this] { ShowMessagesPanel(true); };
    return h;
}

void TConfiguratorDocument::SetModified(bool on)
{
    Modified = on;
    if (OnModified)
        OnModified(on);
}

void TConfiguratorDocument::ShowMessagesPanel(bool on)
{
    MessagesPanelVisible = on;
    if (OnShowMessagesPanel)
        OnShowMessagesPanel(on);
}

void TConfiguratorDocument::AddMessage(quint8 kind, const QModelIndex& node, const QString& message,
                                       const QString& object)
{
    TJournalEntry entry{kind, QPersistentModelIndex(node), message, object};
    Messages.append(entry);
    if (OnMessage)
        OnMessage(entry);
}

void TConfiguratorDocument::ClearMessages()
{
    Messages.clear();
}

void TConfiguratorDocument::SetFocusedNode(const QModelIndex& node)
{
    // The focus never goes to nothing.
    if (node.isValid() && node.model() == &Tree)
        m_focused = node;
}

bool TConfiguratorDocument::IsSelectedWritable() const
{
    const TElement* e = SelectedElement();
    return e && e->AccessType != AccessReadOnly;
}

// --- The file --------------------------------------------------------------------------------

void TConfiguratorDocument::BuildDictionaryTree()
{
    Tree.Build(Dictionary, RootName);
    m_hiddenEditor.setText(QString());
    m_focused = Tree.Root();
}

bool TConfiguratorDocument::LoadFile(const QString& fileName)
{
    Loading = true;
    QString error;
    QString loadedFrom;
    const bool loaded = Dictionary.LoadFromFile(fileName, &error, &loadedFrom);
    if (!loaded) {
        // The file's data only, never what was open before.
        TDictionary empty;
        Dictionary.Assign(empty);
        Dictionary.ArgTable->Reset();
    }
    FileName = loaded ? loadedFrom : fileName;
    m_unreadFile = !loaded && !Paths::findAsGivenOrInProgramFolder(fileName).isEmpty();
    BuildDictionaryTree();
    SetModified(false);
    Loading = false;

    if (!dialogMode()) {
        AddMessage(0, QModelIndex(), QStringLiteral("Открытие файла"), fileName);
        ShowMessagesPanel(true);
    }
    if (m_unreadFile) {
        AddMessage(2, QModelIndex(), error, fileName);
        ShowMessagesPanel(true);
    }
    if (!CheckAllValues())
        ShowMessagesPanel(true);
    Tree.Repaint();
    return loaded;
}

bool TConfiguratorDocument::SaveFile()
{
    return SaveFileAs(FileName);
}

bool TConfiguratorDocument::SaveFileAs(const QString& fileName)
{
    const bool saveAs = fileName != FileName;
    if (!CheckAllValues()) {
        refuseData();
        LastSaveOk = false;
        return false;
    }
    // A file that exists but could not be read would lose what it holds to an empty data sheet.
    if (!saveAs && m_unreadFile) {
        const QString message = QStringLiteral("Файл не был прочитан и не может быть перезаписан");
        errorBox(message);
        AddMessage(2, QModelIndex(), message, fileName);
        ShowMessagesPanel(true);
        LastSaveOk = false;
        return false;
    }
    QString error;
    int replaced = 0;
    if (!Dictionary.SaveToFile(fileName, &error, &replaced)) {
        errorBox(error);
        AddMessage(2, QModelIndex(), error, fileName);
        ShowMessagesPanel(true);
        LastSaveOk = false;
        return false;
    }
    LastSaveOk = true;
    FileName = fileName;
    m_unreadFile = false;
    if (dialogMode()) {
        if (!saveAs)
            AddMessage(0, QModelIndex(), QStringLiteral("Сохранение данных"), NoObject);
    } else {
        AddMessage(0, QModelIndex(), QStringLiteral("Сохранение файла"), fileName);
    }
    if (replaced > 0)
        AddMessage(1, QModelIndex(),
                   QStringLiteral("Символов без кодировки 1251 записано как \"?\": ") +
                       QString::number(replaced),
                   fileName);
    ShowMessagesPanel(true);
    SetModified(false);
    return true;
}

void TConfiguratorDocument::refuseData()
{
    errorBox(QStringLiteral("Данные содержат ошибки"));
    setExitCode(2);
    ShowMessagesPanel(true);
}

// --- The value check -------------------------------------------------------------------------

bool TConfiguratorDocument::CheckValue(const QModelIndex& node)
{
    const TElement* e = Tree.Element(node);
    if (!e || isContainer(*e)) {
        Tree.SetIcon(node, -1);
        return true;
    }
    bool error = false;
    if (ValueChanged && e->ValueClass == TElement::ClassInteger) {
        const auto v = NumberText::toInt64(e->ParameterValue);
        error = !v || *v < e->LowValue || *v > e->HighValue;
    }
    if (!error) {
        Tree.SetIcon(node, 1);
        return true;
    }
    Tree.SetIcon(node, 0);
    AddMessage(2, node, QStringLiteral("Некорректное значение параметра"), Tree.ObjectText(node));
    ShowMessagesPanel(true);
    return false;
}

bool TConfiguratorDocument::CheckNode(const QModelIndex& node)
{
    TElement* e = Tree.Element(node);
    if (!e)
        return false;
    if (e->DataType != TElement::DataTypeFormula)
        return CheckValue(node);
    return applyFormula(node, false);
}

bool TConfiguratorDocument::applyFormula(const QModelIndex& node, bool tableWasReset)
{
    TElement* e = Tree.Element(node);
    m_hiddenEditor.setText(e->ParameterValue);
    FormulaNode formula{e, Tree.ObjectText(node)};
    m_checkedNode = node;
    const bool ok = Formulas.ApplyFormula(m_hiddenEditor, formula, tableWasReset);
    m_checkedNode = QPersistentModelIndex();
    if (formula.icon != -1)
        Tree.SetIcon(node, formula.icon);
    return ok;
}

bool TConfiguratorDocument::CheckAllValues()
{
    bool ok = true;
    for (const QModelIndex& node : Tree.AllNodes()) {
        ValueChanged = true;
        if (!CheckNode(node))
            ok = false;
    }
    ValueChanged = false;
    return ok;
}

bool TConfiguratorDocument::CheckClick()
{
    const bool ok = CheckAllValues();
    if (ok)
        AddMessage(4, QModelIndex(), QStringLiteral("Проверка завершена. Ошибок нет"), NoObject);
    ShowMessagesPanel(true);
    return ok;
}

bool TConfiguratorDocument::CompileAllFormulas()
{
    Dictionary.ArgTable->Reset();
    bool ok = true;
    for (const QModelIndex& node : Tree.ObjectNodes()) {
        TElement* e = Tree.Element(node);
        if (!e || e->DataType != TElement::DataTypeFormula)
            continue;
        e->Loaded = true;
        if (!applyFormula(node, true)) {
            // Its previous code named slots of the table just emptied; kept, it would later give
            // back references that other formulas now hold.
            e->FormulaCode.clear();
            ok = false;
        }
    }
    return ok;
}

bool TConfiguratorDocument::checkWrittenSubs(const QModelIndex& node)
{
    bool ok = true;
    const int rows = Tree.rowCount(node);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex sub = Tree.index(r, 0, node);
        const TElement* e = Tree.Element(sub);
        if (!e || e->AccessType == AccessReadOnly)
            continue;
        if (!CheckNode(sub))
            ok = false;
    }
    return ok;
}

// --- The device operations -------------------------------------------------------------------

TConfiguratorDocument::Outcome TConfiguratorDocument::run(int operation, const Builder& build,
                                                          QStringList* answers)
{
    TDeviceProgress& progress = Progress();
    TDataTransfer& transfer = *m_transfer;
    transfer.Connection()->SetTraceLines(TraceLines);
    transfer.OnProgress = [&progress] { progress.StepProgress(); };
    transfer.OnError = [&progress](const QString& e) { progress.ShowTransferError(e); };

    bool& cancel = m_cancel;
    progress.SetOperation(operation);
    progress.SetPhase(operation == TDeviceProgress::opCompare ? TDeviceProgress::phExchanging
                                                              : TDeviceProgress::phPreparing);
    progress.SetCancelFlag(&cancel);
    progress.Show();

    QStringList list;
    const TElement* culprit = nullptr;
    QString error;
    if (!build(list, culprit, error)) {
        // Nothing has been sent: the list is whole or not at all.
        AddMessage(2, culprit ? FindElementNode(culprit) : QModelIndex(), error,
                   culprit ? culprit->ParameterName : NoObject);
        progress.Close();
        return Outcome::NotBuilt;
    }

    progress.SetPhase(TDeviceProgress::phExchanging);
    progress.SetMaximum(int(list.size()));
    const bool ok =
        answers ? transfer.Exchange(list, *answers, &cancel) : transfer.Send(list, &cancel);
    progress.SetCancelFlag(nullptr);
    if (ok && !cancel)
        return Outcome::Done;
    return cancel ? Outcome::Cancelled : Outcome::Failed;
}

void TConfiguratorDocument::finish(int operation, Outcome outcome, const QModelIndex& node,
                                   const QString& object)
{
    const OperationTexts& t = Texts[operation];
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
    case Outcome::NotBuilt:
        refuseData();
        return;
    }
    ShowMessagesPanel(true);
    Progress().Close();
}

bool TConfiguratorDocument::buildReadAll(QStringList& list, const TElement*& culprit,
                                         QString& error) const
{
    if (Dictionary.HasFormulas)
        m_transfer->AddArgTableReadRequests(*Dictionary.ArgTable, list);
    return addNodeRequests(
        false, [](const TElement&) { return true; }, list, culprit, error);
}

bool TConfiguratorDocument::addNodeRequests(bool write,
                                            const std::function<bool(const TElement&)>& take,
                                            QStringList& list, const TElement*& culprit,
                                            QString& error) const
{
    for (const QModelIndex& node : Tree.ObjectNodes()) {
        const TElement* e = Tree.Element(node);
        if (!e || !take(*e))
            continue;
        const bool added = write ? m_transfer->AddWriteRequests(e, list, &error)
                                 : m_transfer->AddReadRequests(e, list, &error);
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
        TDeviceProgress::opReadAll,
        [this](QStringList& list, const TElement*& culprit, QString& error) {
            return buildReadAll(list, culprit, error);
        },
        &answers);
    return finishRead(TDeviceProgress::opReadAll, outcome, answers, QModelIndex(), NoObject);
}

bool TConfiguratorDocument::finishRead(int operation, Outcome outcome, const QStringList& answers,
                                       const QModelIndex& node, const QString& object)
{
    bool ok = outcome == Outcome::Done;
    if (ok) {
        Progress().SetPhase(TDeviceProgress::phDecoding);
        ok = DecodeReplies(Dictionary, answers);
        if (ok) {
            AddMessage(4, node, text(Texts[operation].success), object);
            setExitCode(0);
        } else {
            setExitCode(5);
        }
    }
    finish(operation, outcome, node, object);
    Tree.Repaint();
    return ok;
}

bool TConfiguratorDocument::WriteAll()
{
    CompileAllFormulas();
    if (!CheckAllValues()) {
        refuseData();
        return false;
    }
    const Outcome outcome = run(
        TDeviceProgress::opWriteAll,
        [this](QStringList& list, const TElement*& culprit, QString& error) {
            if (Dictionary.HasFormulas &&
                !m_transfer->AddArgTableWriteRequests(*Dictionary.ArgTable, list, &error))
                return false;
            // Every object that is not read-only, const objects too.
            return addNodeRequests(
                true, [](const TElement& e) { return e.AccessType != AccessReadOnly; }, list,
                culprit, error);
        },
        nullptr);
    if (outcome == Outcome::Done) {
        AddMessage(4, QModelIndex(), text(Texts[TDeviceProgress::opWriteAll].success), NoObject);
        setExitCode(0);
    }
    finish(TDeviceProgress::opWriteAll, outcome, QModelIndex(), NoObject);
    return outcome == Outcome::Done;
}

bool TConfiguratorDocument::ReadSelected()
{
    const QModelIndex node = m_focused;
    const TElement* element = Tree.Element(node);
    if (!element)
        return false;
    QStringList answers;
    const Outcome outcome = run(
        TDeviceProgress::opReadSelected,
        [this, element](QStringList& list, const TElement*& culprit, QString& error) {
            if (element->DataType == TElement::DataTypeArgTable) {
                m_transfer->AddArgTableReadRequests(*Dictionary.ArgTable, list);
                return true;
            }
            if (element->DataType == TElement::DataTypeFormula) {
                // The formulas share the table: all of them are read with it.
                m_transfer->AddArgTableReadRequests(*Dictionary.ArgTable, list);
                return addNodeRequests(false, isFormula, list, culprit, error);
            }
            culprit = element;
            return m_transfer->AddReadRequests(element, list, &error);
        },
        &answers);
    return finishRead(TDeviceProgress::opReadSelected, outcome, answers, node,
                      element->ParameterName);
}

bool TConfiguratorDocument::WriteSelected()
{
    const QModelIndex node = m_focused;
    TElement* element = Tree.Element(node);
    ValueChanged = true;
    bool valid = CheckNode(node);
    // An array or record sends its sub-entries: each of them must be valid too.
    if (element && isContainer(*element) && !checkWrittenSubs(node))
        valid = false;
    if (!valid) {
        ValueChanged = false;
        refuseData();
        return false;
    }
    if (element->AccessType == AccessReadOnly) {
        errorBox(QStringLiteral("Данный параметр доступен только для чтения"));
        ValueChanged = false;
        return true;
    }
    ValueChanged = false;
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
        TDeviceProgress::opWriteSelected,
        [this, element, withTable](QStringList& list, const TElement*& culprit, QString& error) {
            if (withTable) {
                if (!m_transfer->AddArgTableWriteRequests(*Dictionary.ArgTable, list, &error))
                    return false;
                return addNodeRequests(true, isFormula, list, culprit, error);
            }
            culprit = element;
            return m_transfer->AddWriteRequests(element, list, &error);
        },
        nullptr);
    if (outcome == Outcome::Done) {
        AddMessage(4, node, text(Texts[TDeviceProgress::opWriteSelected].success),
                   element->ParameterName);
        setExitCode(0);
    }
    finish(TDeviceProgress::opWriteSelected, outcome, node, element->ParameterName);
    return outcome == Outcome::Done;
}

bool TConfiguratorDocument::CompareWithDevice()
{
    QStringList answers;
    TDictionary copy;
    const Outcome outcome = run(
        TDeviceProgress::opCompare,
        [this, &copy](QStringList& list, const TElement*& culprit, QString& error) {
            if (!buildReadAll(list, culprit, error))
                return false;
            copy.Assign(Dictionary);
            return true;
        },
        &answers);
    bool ok = outcome == Outcome::Done;
    if (ok) {
        ok = DecodeReplies(copy, answers);
        if (!ok) {
            setExitCode(5);
        } else {
            bool equal = true;
            if ((Dictionary.HasFormulas && !copy.HasFormulas) ||
                !Dictionary.ArgTable->Equals(*copy.ArgTable)) {
                equal = false;
                AddMessage(1, QModelIndex(),
                           QStringLiteral("Таблицы аргументов в файле и приборе различаются"),
                           NoObject);
                setExitCode(7);
            }
            const QString inDevice = QStringLiteral("Значение в приборе: ");
            for (int i = 0; i < Dictionary.Count() && i < copy.Count(); ++i) {
                const TIndex* file = Dictionary.GetIndex(i);
                const TIndex* device = copy.GetIndex(i);
                if (!TDictionaryTree::IsTreeObjectIndex(file->Index) || file->Hidden)
                    continue;
                if (!agree(*file, *device)) {
                    equal = false;
                    AddMessage(1, FindElementNode(file),
                               inDevice + device->DisplayValue(device->ParameterValue),
                               file->ParameterName);
                    continue;
                }
                for (int j = 0; j < file->SubCount() && j < device->SubCount(); ++j) {
                    const TSub* f = file->GetSub(j);
                    const TSub* d = device->GetSub(j);
                    if (!TDictionaryTree::IsTreeSubIndex(f->SubIndex) || f->Hidden)
                        continue;
                    if (!agree(*f, *d)) {
                        equal = false;
                        AddMessage(1, FindElementNode(f),
                                   inDevice + d->DisplayValue(d->ParameterValue), f->ParameterName);
                    }
                }
            }
            if (equal) {
                AddMessage(4, QModelIndex(), text(Texts[TDeviceProgress::opCompare].success),
                           NoObject);
                setExitCode(0);
            }
        }
    }
    finish(TDeviceProgress::opCompare, outcome, QModelIndex(), NoObject);
    return ok;
}

// --- Decoding --------------------------------------------------------------------------------

bool TConfiguratorDocument::DecodeReplies(TDictionary& dictionary, const QStringList& answers)
{
    // The table is emptied only when it is read; its counts then come from the formulas read
    // with it, or, when none was, from the formulas' present codes.
    bool tableRead = false;
    bool formulasRead = false;
    for (const QString& answer : answers) {
        quint16 index;
        quint8 sub;
        QString data;
        if (!TDataTransfer::SplitAnswer(answer, index, sub, data))
            continue;
        const TIndex* object = dictionary.FindIndex(index);
        if (!object)
            continue;
        if (object->DataType == TElement::DataTypeArgTable)
            tableRead = true;
        else if (object->DataType == TElement::DataTypeFormula)
            formulasRead = true;
    }
    if (tableRead)
        dictionary.ArgTable->Reset();

    bool ok = true;
    QList<TIndex*> formulasBegun;
    for (const QString& answer : answers) {
        if (!DecodeReply(dictionary, answer))
            ok = false;
        quint16 index;
        quint8 sub;
        QString data;
        if (TDataTransfer::SplitAnswer(answer, index, sub, data) && sub == 1)
            if (TIndex* object = dictionary.FindIndex(index);
                object && object->DataType == TElement::DataTypeFormula &&
                !formulasBegun.contains(object))
                formulasBegun << object;
    }
    // A formula whose reading began but never reached its end (pieces answered without data)
    // would keep its old text with the code emptied: a decoding error, so nothing is saved.
    for (TIndex* object : std::as_const(formulasBegun)) {
        if (!object->Loaded)
            continue;
        object->Loaded = false;
        decodeError(QStringLiteral("Ошибка декодирования формулы"), dictionary, object);
        ok = false;
    }

    if (tableRead && !formulasRead)
        countReferences(dictionary);
    return ok;
}

QModelIndex TConfiguratorDocument::nodeFor(const TDictionary& dictionary,
                                           const TElement* element) const
{
    if (!element)
        return {};
    if (&dictionary == &Dictionary)
        return FindElementNode(element);
    // An entry of a copy: the file's entry at the same index and sub-index.
    if (element->Kind == TElement::KindIndex) {
        const auto* o = static_cast<const TIndex*>(element);
        return FindElementNode(Dictionary.FindIndex(o->Index));
    }
    const auto* s = static_cast<const TSub*>(element);
    const TIndex* o = Dictionary.FindIndex(s->ParentIndex);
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

bool TConfiguratorDocument::decodeFormulaPiece(TDictionary& dictionary, TIndex& object,
                                               quint8 subIndex, const QString& data)
{
    if (subIndex == 1) {
        object.FormulaCode.clear();
        object.Loaded = true;
    }
    // A piece behind the formula's end mark.
    if (!object.Loaded)
        return true;
    TArgTable& table = *dictionary.ArgTable;
    // No more pieces are asked for than a sub-index can count.
    const int lastPiece = std::min<int>(object.Size, MaxFormulaPieces);
    const qsizetype words = data.size() / 4;
    for (qsizetype k = 0; k < words; ++k) {
        const QString digits = data.mid(4 * k, 4);
        if (!NumberText::isHexDigits(digits)) {
            object.Loaded = false;
            decodeError(QStringLiteral("Нарушение целостности формулы при передаче"), dictionary,
                        &object);
            return false;
        }
        const int word = digits.toInt(nullptr, 16);
        object.FormulaCode.append(word);
        const bool last = word == Formula::EndOfCode || (subIndex >= lastPiece && k == words - 1);
        if (!last) {
            if (word >= Formula::OperandBase) {
                const int slot = word & 0xFF;
                table.SetRefCount(slot, table.GetArgument(slot).RefCount + 1);
            }
            continue;
        }
        if (word >= Formula::OperandBase && word != Formula::EndOfCode) {
            const int slot = word & 0xFF;
            table.SetRefCount(slot, table.GetArgument(slot).RefCount + 1);
        }
        object.Loaded = false;
        // At the last piece without an end mark every word was answered: nothing is cut short,
        // so the words read are the code the device holds and are decoded as they are.
        QString decoded;
        const bool ok = Formula::DecodeFormula(
            object.FormulaCode, table,
            [this](const QString& argumentText, QString& name) {
                return Formulas.DecodeArgument(argumentText, name);
            },
            decoded);
        if (!ok) {
            decodeError(QStringLiteral("Ошибка декодирования формулы"), dictionary, &object);
            return false;
        }
        object.ParameterValue = decoded.trimmed();
        return true;
    }
    return true;
}

bool TConfiguratorDocument::DecodeReply(TDictionary& dictionary, const QString& answer)
{
    quint16 index;
    quint8 sub;
    QString data;
    if (!TDataTransfer::SplitAnswer(answer, index, sub, data))
        return false;
    TIndex* object = dictionary.FindIndex(index);
    if (!object)
        return false;
    const QString decodingError = QStringLiteral("Ошибка декодирования параметра");
    // The length field announces more data than the answer holds.
    const int announced = answer.mid(14, 2).toInt(nullptr, 16);
    if (data.size() != 2 * announced) {
        decodeError(decodingError, dictionary, object);
        return false;
    }

    if (object->DataType == TElement::DataTypeArgTable) {
        TArgTable& table = *dictionary.ArgTable;
        const QString slotText = data.isEmpty() ? TArgTable::FreeText() : data.toUpper();
        if (sub < 1 || sub > table.SlotCount || slotText.size() != 8 ||
            !NumberText::isHexDigits(slotText)) {
            decodeError(decodingError, dictionary, object);
            return false;
        }
        table.SetText(sub - 1, slotText);
        return true;
    }
    if (object->DataType == TElement::DataTypeFormula)
        return decodeFormulaPiece(dictionary, *object, sub, data);

    // Sub-entries are found by their sub-index; one that the data sheet lacks is no value.
    TElement* element = object;
    if (sub != 0) {
        element = TDataTransfer::FindSub(*object, sub);
        if (!element) {
            decodeError(decodingError, dictionary, object);
            return false;
        }
    }
    if (!TDataTransfer::DecodeValue(*element, data)) {
        decodeError(decodingError, dictionary, element);
        return false;
    }
    return true;
}

// --- Commands --------------------------------------------------------------------------------

void TConfiguratorDocument::ReadVisibleClick()
{
    ReadAll();
    if (OnRefreshFrames)
        OnRefreshFrames();
    SetModified(true);
    CheckAllValues();
}

void TConfiguratorDocument::ReadCurrentClick()
{
    ReadSelected();
    if (OnRefreshFrames)
        OnRefreshFrames();
    SetModified(true);
    ValueChanged = true;
    CheckNode(m_focused);
}
