#include "ConfiguratorDocument.h"

#include "CodePage.h"

#include "NumberText.h"
#include "Paths.h"
#include "untArgTable.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untIndex.h"
#include "untProcessCtrl.h"

#include <QFileInfo>
#include <utility>

namespace nodiconf {

namespace {

std::unique_ptr<TProcessCtrl> ownContextUnless(TProcessCtrl* given)
{
    return given ? nullptr : std::make_unique<TProcessCtrl>();
}

} // namespace

TConfiguratorDocument::TConfiguratorDocument(TProcessCtrl* processCtrl, QObject* parent)
    : QObject(parent), m_ownProcessCtrl(ownContextUnless(processCtrl)),
      m_processCtrl(m_ownProcessCtrl ? m_ownProcessCtrl.get() : processCtrl),
      m_transfer(std::make_unique<TDataTransfer>(&m_capture, &m_dictionary, m_processCtrl)),
      m_formulas(m_processCtrl), m_progress(m_processCtrl)
{
    connect(m_processCtrl, &TProcessCtrl::MessageAdded, this,
            [this](quint8 kind, const QString& message, const QString& object) {
                AddMessage(kind, m_checkedNode, message, object);
            });
    connect(m_processCtrl, &TProcessCtrl::MessagesPanelWanted, this,
            [this] { ShowMessagesPanel(true); });
    m_formulas.Dictionary = &m_dictionary;
    // A user text renamed in the tree is a change of the data.
    connect(&m_tree, &TDictionaryTree::UserTextEdited, this, [this] {
        SetModified(true);
        m_valueChanged = true;
    });
    m_tree.Clear();
    m_focused = m_tree.Root();
    // For tests only: a shorter wait for each answer, so that a silent device fails quickly.
    const int answerTime = qEnvironmentVariableIntValue("NODI_TEST_ANSWER_TIME");
    if (answerTime > 0)
        m_transfer->Connection()->SetAnswerTime(answerTime);
}

TConfiguratorDocument::~TConfiguratorDocument()
{
    // The link goes before the port and capture it uses.
    m_transfer.reset();
}

bool TConfiguratorDocument::OpenCatalogue(const QString& path)
{
    m_formulas.ArgumentsBasePath = path;
    return m_formulas.InitData();
}

void TConfiguratorDocument::CloseCatalogue()
{
    m_formulas.ReleaseData();
}

// --- Run mode, exit code, journal ------------------------------------------------------------

bool TConfiguratorDocument::batch() const
{
    return m_processCtrl->IsBatch();
}

bool TConfiguratorDocument::dialogMode() const
{
    return m_processCtrl->DialogMode;
}

void TConfiguratorDocument::setExitCode(int code)
{
    m_processCtrl->ExitCode = code;
}

void TConfiguratorDocument::errorBox(const QString& message)
{
    m_processCtrl->ShowErrorBox(message);
}

void TConfiguratorDocument::SetModified(bool on)
{
    m_modified = on;
    emit ModifiedChanged(on);
}

void TConfiguratorDocument::ShowMessagesPanel(bool on)
{
    m_messagesPanelVisible = on;
    if (on && m_messageBatches > 0 && std::exchange(m_panelShownInBatch, true))
        return;
    if (!on)
        m_panelShownInBatch = false;
    emit MessagesPanelRequested(on);
}

void TConfiguratorDocument::AddMessage(quint8 kind, const QModelIndex& node, const QString& message,
                                       const QString& object)
{
    TJournalEntry entry{kind, m_tree.PersistentIndex(node), message, object};
    if (m_commands > 0) {
        // Only this node's own lines are compared, through their chain: a check that logs tens
        // of thousands of lines pays one lookup a line.
        qsizetype earlier = -1;
        if (entry.Node.isValid()) {
            qsizetype& last = m_lastLineOfNode[entry.Node.internalPointer()];
            earlier = last - 1;
            for (qsizetype i = earlier; i >= 0;
                 i = m_earlierLineOfNode[size_t(i - m_commandFrom)]) {
                const TJournalEntry& e = m_messages.at(i);
                if (e.Kind == kind && e.MessageText == message && e.ObjectText == object)
                    return;
            }
            last = m_messages.size() + 1;
        }
        m_earlierLineOfNode.push_back(earlier);
    }
    m_messages.append(std::move(entry));
    if (m_messageBatches == 0)
        emit MessagesAdded({m_messages.constLast()});
    else if (m_messages.size() - m_heldFrom >= kHeldLines)
        giveHeldMessages();
}

void TConfiguratorDocument::giveHeldMessages()
{
    const qsizetype from = std::min(m_heldFrom, m_messages.size());
    if (from == m_messages.size())
        return;
    m_heldFrom = m_messages.size();
    emit MessagesAdded(m_messages.mid(from));
}

void TConfiguratorDocument::ClearMessages()
{
    m_messages.clear();
    m_heldFrom = 0;
    // A line cleared away is said again by the command under way.
    m_commandFrom = 0;
    m_lastLineOfNode.clear();
    m_earlierLineOfNode.clear();
}

TConfiguratorDocument::Command::Command(TConfiguratorDocument& document) : m_document(document)
{
    if (m_document.m_commands++ == 0)
        m_document.m_commandFrom = m_document.m_messages.size();
}

TConfiguratorDocument::Command::~Command()
{
    if (--m_document.m_commands == 0) {
        m_document.m_lastLineOfNode.clear();
        m_document.m_earlierLineOfNode.clear();
    }
}

TConfiguratorDocument::MessageBatch::MessageBatch(TConfiguratorDocument& document)
    : m_document(document)
{
    if (m_document.m_messageBatches++ == 0) {
        m_document.m_heldFrom = m_document.m_messages.size();
        m_document.m_panelShownInBatch = false;
        emit m_document.MessageBatchRunning(true);
    }
}

TConfiguratorDocument::MessageBatch::~MessageBatch()
{
    if (--m_document.m_messageBatches > 0)
        return;
    m_document.giveHeldMessages();
    emit m_document.MessageBatchRunning(false);
}

void TConfiguratorDocument::SetFocusedNode(const QModelIndex& node)
{
    // The focus never goes to nothing.
    if (node.isValid() && node.model() == &m_tree)
        m_focused = node;
}

bool TConfiguratorDocument::IsSelectedWritable() const
{
    const TElement* e = SelectedElement();
    return e && !e->IsReadOnly();
}

// --- The file --------------------------------------------------------------------------------

void TConfiguratorDocument::BuildDictionaryTree()
{
    m_tree.Build(m_dictionary, m_rootName);
    m_hiddenEditor.setText(QString());
    m_focused = m_tree.Root();
}

bool TConfiguratorDocument::LoadFile(const QString& fileName)
{
    m_loading = true;
    TDictionary fresh;
    QString error;
    QString loadedFrom;
    // Taken before the file is read: a file written meanwhile then looks changed at the next
    // save, which asks, rather than the other way round.
    const FileStamp read = FileStamp::ofFile(Paths::findAsGivenOrInProgramFolder(fileName));
    const bool loaded = fresh.LoadFromFile(fileName, &error, &loadedFrom);
    if (!loaded)
        // The file's data only, never what was open before.
        fresh.ArgTable->Reset();
    install(fresh, loaded ? loadedFrom : fileName);
    m_fileStamp = read;
    m_unreadFile = !loaded && !Paths::findAsGivenOrInProgramFolder(fileName).isEmpty();
    m_loading = false;
    logLoad(fileName, m_unreadFile ? error : QString());
    return loaded;
}

bool TConfiguratorDocument::OpenFile(const QString& fileName)
{
    // Read into a data sheet of its own: the open one is replaced only by a file read whole.
    m_loading = true;
    TDictionary fresh;
    QString error;
    QString loadedFrom;
    const FileStamp read = FileStamp::ofFile(Paths::findAsGivenOrInProgramFolder(fileName));
    const bool loaded = fresh.LoadFromFile(fileName, &error, &loadedFrom);
    if (loaded) {
        install(fresh, loadedFrom);
        m_fileStamp = read;
        m_unreadFile = false;
    }
    m_loading = false;
    if (!loaded) {
        if (!dialogMode())
            AddMessage(0, QModelIndex(), QStringLiteral("Открытие файла"), fileName);
        AddMessage(2, QModelIndex(), error, fileName);
        ShowMessagesPanel(true);
        return false;
    }
    logLoad(fileName, QString());
    return true;
}

void TConfiguratorDocument::install(TDictionary& fresh, const QString& fileName)
{
    emit DataAboutToChange();
    // The tree lets go of the old entries before they go.
    m_tree.Clear();
    m_dictionary.TakeOver(fresh);
    m_fileName = fileName;
    BuildDictionaryTree();
    SetModified(false);
}

void TConfiguratorDocument::logLoad(const QString& fileName, const QString& error)
{
    if (!dialogMode()) {
        AddMessage(0, QModelIndex(), QStringLiteral("Открытие файла"), fileName);
        ShowMessagesPanel(true);
    }
    if (!error.isEmpty()) {
        AddMessage(2, QModelIndex(), error, fileName);
        ShowMessagesPanel(true);
    }
    if (!CheckAllValues())
        ShowMessagesPanel(true);
    m_tree.Repaint();
}

bool TConfiguratorDocument::CheckBeforeSave()
{
    if (CheckAllValues())
        return true;
    refuseData();
    m_lastSaveOk = false;
    return false;
}

bool TConfiguratorDocument::SaveFile()
{
    return SaveFileAs(m_fileName);
}

bool TConfiguratorDocument::SaveFileAs(const QString& fileName)
{
    const bool saveAs = fileName != m_fileName;
    if (!CheckBeforeSave())
        return false;
    // A file that exists but could not be read would lose what it holds to an empty data sheet.
    if (!saveAs && m_unreadFile) {
        const QString message = QStringLiteral("Файл не был прочитан и не может быть перезаписан");
        errorBox(message);
        AddMessage(2, QModelIndex(), message, fileName);
        ShowMessagesPanel(true);
        m_lastSaveOk = false;
        return false;
    }
    // Another program's work (the designer's rename of the node, a second editor) is written
    // over only when the user says so. Another file was chosen in the save dialog, which asks
    // about one already there.
    if (!saveAs && changedOnDisk(fileName) &&
        !(m_askReplace &&
          m_askReplace(QStringLiteral("Файл \"%1\" изменён другой программой. Записать данные "
                                      "поверх него? Изменения, сделанные другой программой, "
                                      "будут потеряны.")
                           .arg(QFileInfo(Paths::toNative(fileName)).absoluteFilePath())))) {
        m_lastSaveOk = false;
        return false;
    }
    QString error;
    int replaced = 0;
    FileStamp written;
    if (!m_dictionary.SaveToFile(fileName, &error, &replaced, &written)) {
        errorBox(error);
        AddMessage(2, QModelIndex(), error, fileName);
        ShowMessagesPanel(true);
        m_lastSaveOk = false;
        return false;
    }
    m_lastSaveOk = true;
    m_fileName = fileName;
    // What this save wrote is no other program's change.
    m_fileStamp = written;
    m_unreadFile = false;
    if (dialogMode()) {
        if (!saveAs)
            AddMessage(0, QModelIndex(), QStringLiteral("Сохранение данных"), NoObject);
    } else {
        AddMessage(0, QModelIndex(), QStringLiteral("Сохранение файла"), fileName);
    }
    if (replaced > 0)
        AddMessage(1, QModelIndex(), CodePage::replacedText(replaced), fileName);
    ShowMessagesPanel(true);
    SetModified(false);
    return true;
}

bool TConfiguratorDocument::SaveValuesRead()
{
    // Nobody can be asked in a batch run. The file as it was read would put back over another
    // program's work (the designer's rename of the node, an editor started by hand) what the
    // device does not hold: that work stays, and the read is told as not saved.
    if (changedOnDisk(m_fileName)) {
        m_batchFailure = QStringLiteral("Файл изменён другой программой во время чтения, "
                                        "прочитанные значения не записаны");
        AddMessage(2, QModelIndex(), m_batchFailure, m_fileName);
        setExitCode(4);
        return false;
    }
    QString error;
    int replaced = 0;
    FileStamp written;
    if (!m_dictionary.SaveToFile(m_fileName, &error, &replaced, &written)) {
        // The values read are lost unless the designer hears of it, and why: exit code 4
        // alone would send the user looking for a fault on the line.
        AddMessage(2, QModelIndex(), error, m_fileName);
        setExitCode(4);
        m_batchFailure = error;
        return false;
    }
    m_fileStamp = written;
    if (replaced > 0)
        AddMessage(1, QModelIndex(), CodePage::replacedText(replaced), m_fileName);
    return true;
}

bool TConfiguratorDocument::changedOnDisk(const QString& fileName) const
{
    // The file as the save names it (a stored name "tmpprjct\x\node.ini" too).
    return m_fileStamp.changedOnDisk(Paths::toNative(fileName));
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
    const TElement* e = m_tree.Element(node);
    if (!e || e->IsContainer()) {
        m_tree.SetIcon(node, -1);
        return true;
    }
    bool error = false;
    if (m_valueChanged && e->ValueClass == TElement::ClassInteger) {
        // Limits wider than the data type do not make a value fit it: the write refuses it.
        const auto v = NumberText::toInt64(e->ParameterValue);
        error =
            !v || *v < e->LowValue || *v > e->HighValue || !e->FitsInSize(*v, e->ParameterValue);
    }
    if (!error) {
        m_tree.SetIcon(node, 1);
        return true;
    }
    m_tree.SetIcon(node, 0);
    AddMessage(2, node, QStringLiteral("Некорректное значение параметра"), m_tree.ObjectText(node));
    ShowMessagesPanel(true);
    return false;
}

bool TConfiguratorDocument::CheckNode(const QModelIndex& node)
{
    TElement* e = m_tree.Element(node);
    if (!e)
        return false;
    if (e->DataType != TElement::DataTypeFormula)
        return CheckValue(node);
    m_hiddenEditor.setText(e->ParameterValue);
    return applyFormula(node, false, m_hiddenEditor);
}

bool TConfiguratorDocument::ApplyFormula(const QModelIndex& node, FormulaEdit& edit)
{
    TElement* e = m_tree.Element(node);
    if (!e || e->DataType != TElement::DataTypeFormula)
        return false;
    return applyFormula(node, false, edit);
}

bool TConfiguratorDocument::applyFormula(const QModelIndex& node, bool tableWasReset,
                                         FormulaEdit& edit)
{
    TElement* e = m_tree.Element(node);
    FormulaNode formula{e, m_tree.ObjectText(node)};
    m_checkedNode = node;
    const bool ok = m_formulas.ApplyFormula(edit, formula, tableWasReset);
    m_checkedNode = QPersistentModelIndex();
    if (formula.icon != -1)
        m_tree.SetIcon(node, formula.icon);
    return ok;
}

bool TConfiguratorDocument::CheckAllValues()
{
    const MessageBatch batch(*this);
    bool ok = true;
    m_tree.ForEachNode([this, &ok](const QModelIndex& node) {
        m_valueChanged = true;
        if (!CheckNode(node))
            ok = false;
    });
    m_valueChanged = false;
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
    const MessageBatch batch(*this);
    m_dictionary.ArgTable->Reset();
    bool ok = true;
    for (const QModelIndex& node : m_tree.ObjectNodes()) {
        TElement* e = m_tree.Element(node);
        if (!e || e->DataType != TElement::DataTypeFormula)
            continue;
        e->Loaded = true;
        m_hiddenEditor.setText(e->ParameterValue);
        if (!applyFormula(node, true, m_hiddenEditor)) {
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
    const int rows = m_tree.rowCount(node);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex sub = m_tree.index(r, 0, node);
        const TElement* e = m_tree.Element(sub);
        if (!e || e->IsReadOnly())
            continue;
        if (!CheckNode(sub))
            ok = false;
    }
    return ok;
}

// --- A batch run -----------------------------------------------------------------------------

void TConfiguratorDocument::RunBatch(const std::optional<QString>& portNotListed)
{
    try {
        if (portNotListed) {
            // The port menu fell back on its first port, which may lead to another device: a
            // batch run reads and writes only the device behind the port it was given.
            AddMessage(2, QModelIndex(),
                       QStringLiteral("Порт \"%1\" отсутствует в списке портов, обмен с прибором "
                                      "не выполнен")
                           .arg(*portNotListed),
                       QString());
            setExitCode(4);
        } else if (m_processCtrl->RunMode == TProcessCtrl::rmBatchRead) {
            // The values read, without a value check: the device's own values.
            if (ReadAll())
                SaveValuesRead();
        } else if (m_processCtrl->RunMode == TProcessCtrl::rmBatchWrite) {
            WriteAll();
        }
    } catch (...) {
        // Nothing may cross the event loop, and a batch run that broke off did not do its job.
        setExitCode(4);
    }
}

void TConfiguratorDocument::RefuseBatchWithoutFile(const std::optional<QString>& openNotFound)
{
    if (openNotFound) {
        const QString& word = *openNotFound;
        AddMessage(2, QModelIndex(),
                   QFileInfo(Paths::toNative(word)).isDir()
                       ? QStringLiteral("\"%1\" - папка, а не файл параметров узла").arg(word)
                       : QStringLiteral("Файл \"%1\" не найден").arg(word),
                   word);
    } else {
        AddMessage(2, QModelIndex(), QStringLiteral("Не задан файл параметров узла"), QString());
    }
    setExitCode(2);
}

// --- Commands --------------------------------------------------------------------------------

void TConfiguratorDocument::ReadVisibleClick()
{
    ReadAll();
    emit FramesOutdated();
    SetModified(true);
    CheckAllValues();
}

void TConfiguratorDocument::ReadCurrentClick()
{
    ReadSelected();
    emit FramesOutdated();
    SetModified(true);
    m_valueChanged = true;
    CheckNode(m_focused);
}

} // namespace nodiconf
