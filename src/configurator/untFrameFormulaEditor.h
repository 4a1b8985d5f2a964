#pragma once

#include "FormulaAssist.h"
#include "FormulaEngine.h"
#include "untFrameData.h"

#include <QChar>
#include <QFrame>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <memory>

class QListWidget;
class QMenu;
class QAction;
class TMultiGrid;

namespace nodiconf {

class TConfiguratorDocument;

namespace Ui {
class TframeFormulaEditor;
}

// The formula's one line: words wrap, but no key enters a line break or a tab, and pasted line
// breaks become blanks. Enter, Ctrl+Space and Shift+Ctrl+Space and the characters that open the
// pop-ups are given to the frame.
class TFormulaTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TFormulaTextEdit(QWidget* parent = nullptr);

    // Types a character as the keyboard would (the pop-ups it opens follow).
    void typeCharacter(QChar c);

signals:
    // A key the frame handles; accepted: the editor does nothing more with it.
    void keyPressed(QKeyEvent* event, bool& accepted);
    // A character went into the text.
    void characterTyped(QChar c);
    void focusLeft();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

// The formula's colours: key words green, identifiers blue bold, numbers green bold, the other
// characters maroon bold.
class TFormulaHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit TFormulaHighlighter(QTextDocument* document);
    static QColor KeyWordColor() { return QColor(0x00, 0x80, 0x00); }
    static QColor IdentifierColor() { return QColor(0x00, 0x00, 0xFF); }
    static QColor NumberColor() { return QColor(0x00, 0x80, 0x00); }
    static QColor SymbolColor() { return QColor(0x80, 0x00, 0x00); }
    static QColor ColorOf(FormulaAssist::Kind kind);

protected:
    void highlightBlock(const QString& text) override;
};

// The item list that opens under the caret: two columns (the word in the colour of its kind,
// the description), 15 rows, 450 pixels wide. It never takes the keyboard: the editor gives it
// the keys that move and choose.
class TFormulaItemPopup : public QFrame
{
    Q_OBJECT

public:
    explicit TFormulaItemPopup(QWidget* parent);

    void SetItems(const FormulaAssist::ItemList& list);
    const QList<FormulaAssist::Item>& Items() const { return m_items; }
    int Current() const;
    void SetCurrent(int row);
    // Moves the choice by a number of rows; true when the key was one of the list's.
    bool MoveKey(int key);
    // Puts the first row whose word begins with the text first.
    void SelectPrefix(const QString& prefix);
    int FirstColumnWidth() const { return m_firstColumn; }
    QListWidget* List() const { return m_list; }

signals:
    void chosen(int row);

private:
    QListWidget* m_list;
    QList<FormulaAssist::Item> m_items;
    int m_firstColumn = 100;
};

// The formula editor frame: the formula's line with its colours and pop-ups, "Применить" and
// "Восстановить" while it is being edited, and, while the text and the code agree, the result
// for the trial values and the grid of the arguments to try. The catalogue, the compiler and the
// argument table are the document's.
class TframeFormulaEditor : public TframeData
{
    Q_OBJECT

public:
    explicit TframeFormulaEditor(QWidget* parent = nullptr);
    ~TframeFormulaEditor() override;

    // What the frame shows (not owned): the document, and the tree node of a formula entry.
    void SetDocument(TConfiguratorDocument* document) { m_document = document; }
    void SetNode(const QModelIndex& node) { m_node = node; }
    QModelIndex Node() const { return m_node; }
    TElement* CurrentElement() const;

    bool InitData() override;
    void ShowData() override;
    void HideData() override;

    // Editing: the buttons, no emulator; trying: the result and the emulator, filled afresh
    // with every argument at 0.
    void SetEditState(bool editing);
    bool Editing() const { return m_editing; }

    // The editor as the formula operations use it.
    FormulaEdit& Edit();
    // The editor's text goes into the entry (it is left, or the main window takes it over).
    void sedtFormulaExit();

    void btnApplyFormulaClick();
    void btnRestoreFormulaClick();

    // The pop-ups, opened as their keys and characters open them. False when none opened.
    bool scpFormulaItemExecute();
    bool scpFormulaParamsExecute(const QString& currentWord = {});
    void scpErrorExecute(int wordPosition, const QString& expected);
    void ClosePopups();

    // The emulator.
    void FillEmulatorGrid();
    void mgdFormulaEmuSetEditText(int col, int row, const QString& text);
    void mgdFormulaEmuDblClick();
    void pnlFormulaEditorEmuResize();
    // The result for the present trial values.
    void ShowResult();

    TFormulaTextEdit* sedtFormula() const;
    TMultiGrid* mgdFormulaEmu() const;
    TFormulaItemPopup* scpFormulaItem() const { return m_itemPopup; }
    QLabel* scpFormulaParams() const { return m_paramsPopup; }
    QLabel* scpError() const { return m_errorPopup; }
    QMenu* pumFormulaEditor() const { return m_menu; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Editor;
    void sedtFormulaChange();
    void editorKey(QKeyEvent* event, bool& accepted);
    void characterTyped(QChar c);
    void chooseItem(int row);
    void pumFormulaEditorPopup(const QPoint& pos);
    void buildMenu();
    void placePopup(QWidget* popup, const QRect& under);
    QRect caretRect() const;
    QString lineText() const;
    int caretPosition() const;

    std::unique_ptr<Ui::TframeFormulaEditor> ui;
    std::unique_ptr<Editor> m_edit;
    TConfiguratorDocument* m_document = nullptr;
    QPersistentModelIndex m_node;
    TFormulaHighlighter* sgsFormula = nullptr;
    TFormulaItemPopup* m_itemPopup = nullptr;
    QLabel* m_paramsPopup = nullptr;
    QLabel* m_errorPopup = nullptr;
    QMenu* m_menu = nullptr;
    // The window the pop-ups were last placed in: they go when it moves, is resized, maximised
    // or hidden, as they stand where its editor's caret stood.
    QPointer<QWidget> m_popupWindow;
    // Where the item list opened: what is typed after it picks the row.
    int m_listAnchor = 0;
    // A blank or "." taken off a chosen item, typed again after the insertion.
    QChar PendingChar;
    bool m_editing = false;
    // The text is being set for a newly shown entry.
    bool m_filling = false;
};

} // namespace nodiconf
