#pragma once

#include "CatalogDb.h"
#include "FormulaCatalogue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TProcessCtrl;
class TDictionary;
class TElement;

namespace nodiconf {

class TDataBase;

// The line editor a formula is typed into, as the formula operations use it: the formula editor
// frame's editor, or the hidden one the main window checks formulas with.
class FormulaEdit
{
public:
    virtual ~FormulaEdit() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual void clearUndo() {}
    virtual bool isVisible() const { return false; }
    // A visible editor marks the word at the position (0-based; past the last word when the
    // formula ended too early) and shows "Ожидается:" with the expected text under it.
    virtual void showError(int wordPosition, const QString& expected)
    {
        Q_UNUSED(wordPosition);
        Q_UNUSED(expected);
    }
    // A formula was applied: a visible editor's frame leaves its edit state.
    virtual void applied() {}
};

// An editor that is never shown: one line of text.
class FormulaLine : public FormulaEdit
{
public:
    explicit FormulaLine(const QString& text = {}) : m_text(text) {}
    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }

private:
    QString m_text;
};

// A node of the parameter tree as applying a formula sees it.
struct FormulaNode
{
    TElement* element = nullptr;
    // The journal's object text: the node's text, for a sub-entry the parent's text, " \ " and
    // the node's.
    QString objectText;
    // The node's icon after applying: 1 valid, 0 in error, -1 untouched.
    int icon = -1;
};

// The formula operations of the formula editor without its window: the catalogue connection,
// the word splitter, compiling and decoding against the open data sheet's argument table, and
// applying a formula to a tree node. The editor frame and the main window's checks use it.
class FormulaEngine
{
public:
    // The run context (not owned; none: an interactive run with no journal and nobody to show
    // a box) decides the boxes, keeps the exit codes and gets the journal lines and the boxes.
    explicit FormulaEngine(TProcessCtrl* processCtrl = nullptr);
    ~FormulaEngine();
    void SetRunContext(TProcessCtrl* processCtrl) { m_processCtrl = processCtrl; }
    FormulaEngine(const FormulaEngine&) = delete;
    FormulaEngine& operator=(const FormulaEngine&) = delete;

    // The arguments database file: as given, else in the program folder.
    QString ArgumentsBasePath;
    // The open data sheet; its argument table is the one formulas take slots in. Not owned.
    TDictionary* Dictionary = nullptr;

    // Opens the catalogue once. When the file is missing or cannot be read: the error box "Не
    // удается подключиться к базе данных. Работа приложения будет завершена" (wanted through the
    // run context, which shows none in a batch run); exit code 6; false (the caller ends the
    // program).
    bool InitData();
    // Closes the catalogue, when one is open.
    void ReleaseData();
    // The catalogue lookups; nullptr while no catalogue is open.
    FormulaCatalogue* Catalogue() const { return m_catalogue.get(); }

    // Normalises the editor's first line, writes the normal text back and gives the words,
    // lower-cased.
    void SplitTokens(FormulaEdit& edit, QStringList& words);
    // Compiles words into code (replaced only on success) with slots of the data sheet's
    // argument table. On failure: the expected text and the word position. A full table wants
    // the box "Превышено максимальное количество аргументов" (none in a batch run) and sets exit
    // code 7.
    bool CompileFormula(const QStringList& words, QList<int>& code, quint32 wordLimit,
                        QString& expected, int& errorPosition);
    bool EncodeArgument(const QString& word, QString& argumentText);
    bool DecodeArgument(const QString& argumentText, QString& word);
    bool DecodeFormula(const QList<int>& code, QString& text);

    // Compiles the element's formula from the editor's text when it is marked as changed
    // (Loaded), installs code and normal text and clears the mark. On failure the element keeps
    // its previous code with its references, the mark stays, the node's icon becomes 0 and the
    // journal gets "Синтаксическая ошибка в формуле". tableWasReset: the caller emptied the
    // table before recompiling every formula, so the previous code holds no references.
    bool ApplyFormula(FormulaEdit& edit, FormulaNode& node, bool tableWasReset);

private:
    TProcessCtrl* m_processCtrl;
    std::unique_ptr<CatalogDb> m_db;
    std::unique_ptr<TDataBase> m_access;
    std::unique_ptr<FormulaCatalogue> m_catalogue;
};

} // namespace nodiconf
