#include "FormulaEngine.h"

#include "FormulaLanguage.h"
#include "Paths.h"
#include "untArgTable.h"
#include "untDatabase.h"
#include "untDictionary.h"
#include "untElement.h"
#include "untProcessCtrl.h"

#include <utility>

namespace nodiconf {

FormulaEngine::FormulaEngine(TProcessCtrl* processCtrl) : m_processCtrl(processCtrl) {}

FormulaEngine::~FormulaEngine()
{
    ReleaseData();
}

bool FormulaEngine::InitData()
{
    if (m_access)
        return true;
    // A catalogue that is missing ends the program as one that cannot be read does: with the
    // box in an interactive run, so that the program does not vanish without a word.
    auto refuse = [this] {
        TProcessCtrl::ShowErrorBox(
            m_processCtrl,
            QStringLiteral(
                "Не удается подключиться к базе данных. Работа приложения будет завершена"));
        TProcessCtrl::SetExitCode(m_processCtrl, 6);
        m_access.reset();
        m_db.reset();
        return false;
    };
    const QString path = Paths::findAsGivenOrInProgramFolder(ArgumentsBasePath);
    if (path.isEmpty())
        return refuse();
    m_db = std::make_unique<CatalogDb>();
    m_access = std::make_unique<TDataBase>(m_db.get(), m_processCtrl);
    if (!m_access->Connect(path))
        return refuse();
    m_catalogue = std::make_unique<FormulaCatalogue>(m_access.get());
    return true;
}

void FormulaEngine::ReleaseData()
{
    m_catalogue.reset();
    m_access.reset();
    m_db.reset();
}

void FormulaEngine::SplitTokens(FormulaEdit& edit, QStringList& words)
{
    const Formula::SplitResult split = Formula::SplitTokens(edit.text());
    edit.setText(split.normalText);
    words = split.words;
}

bool FormulaEngine::CompileFormula(const QStringList& words, QList<int>& code, quint32 wordLimit,
                                   QString& expected, int& errorPosition)
{
    expected.clear();
    errorPosition = 0;
    if (!Dictionary)
        return false;
    const Formula::CompileResult r = Formula::CompileFormula(
        words, wordLimit, *Dictionary->ArgTable,
        [this](const QString& word, QString& text) { return EncodeArgument(word, text); });
    if (r.tableFull) {
        TProcessCtrl::ShowErrorBox(m_processCtrl,
                                   QStringLiteral("Превышено максимальное количество аргументов"));
        TProcessCtrl::SetExitCode(m_processCtrl, 7);
    }
    if (r.ok) {
        code = r.code;
        return true;
    }
    expected = r.expected;
    errorPosition = r.errorPosition;
    return false;
}

bool FormulaEngine::EncodeArgument(const QString& word, QString& argumentText)
{
    argumentText.clear();
    return m_catalogue && m_catalogue->EncodeArgument(word, argumentText);
}

bool FormulaEngine::DecodeArgument(const QString& argumentText, QString& word)
{
    word.clear();
    return m_catalogue && m_catalogue->DecodeArgument(argumentText, word);
}

bool FormulaEngine::DecodeFormula(const QList<int>& code, QString& text)
{
    if (!Dictionary)
        return false;
    return Formula::DecodeFormula(
        code, *Dictionary->ArgTable,
        [this](const QString& argumentText, QString& word) {
            return DecodeArgument(argumentText, word);
        },
        text);
}

bool FormulaEngine::ApplyFormula(FormulaEdit& edit, FormulaNode& node, bool tableWasReset)
{
    TElement* element = node.element;
    if (!element || !Dictionary)
        return false;
    if (!element->Loaded)
        return true;
    element->ParameterValue = edit.text();

    // The table as it was, so that a formula that does not compile leaves it exactly so: the
    // element keeps its previous code, and that code keeps its references.
    // A plain copy, and a move back: a check of every value does this for each formula, and
    // rebuilding the table slot by slot cost more than compiling the formula.
    TArgTable& table = *Dictionary->ArgTable;
    TArgTable saved = table;
    if (!tableWasReset)
        Formula::ReleaseCode(element->FormulaCode, table);

    QStringList words;
    SplitTokens(edit, words);
    QList<int> code;
    QString expected;
    int position = 0;
    QString decoded;
    bool ok = CompileFormula(words, code, Formula::WordLimit(*element), expected, position);
    // A formula whose code cannot be decoded, or whose decoded text would compile to other
    // arguments, is not installed: the node file keeps only the text.
    if (ok && (!DecodeFormula(code, decoded) ||
               !Formula::ReadsBackAsCompiled(code, decoded, table,
                                             [this](const QString& word, QString& text) {
                                                 return EncodeArgument(word, text);
                                             }))) {
        ok = false;
        position = 0;
        expected.clear();
    }

    if (ok) {
        element->FormulaCode = code;
        edit.setText(decoded.trimmed());
        edit.clearUndo();
        element->ParameterValue = edit.text();
        element->Loaded = false;
        if (edit.isVisible())
            edit.applied();
        node.icon = 1;
        return true;
    }

    table = std::move(saved);
    if (edit.isVisible())
        edit.showError(position, expected);
    node.icon = 0;
    TProcessCtrl::AddMessage(m_processCtrl, 2, QStringLiteral("Синтаксическая ошибка в формуле"),
                             node.objectText);
    TProcessCtrl::ShowMessagesPanel(m_processCtrl);
    return false;
}

} // namespace nodiconf
