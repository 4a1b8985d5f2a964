#pragma once

#include "Prompts.h"

// The prompts service of the running programs, on Qt's message boxes and file dialogs.
class QtPrompts : public Prompts
{
public:
    void information(QWidget* parent, const QString& caption, const QString& text) override;
    bool confirm(QWidget* parent, const QString& caption, const QString& text) override;
    bool confirmDefaultYes(QWidget* parent, const QString& caption, const QString& text) override;
    Answer ask(QWidget* parent, const QString& caption, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool password(QWidget* parent, const QString& caption, const QString& prompt,
                  QString* password) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override;
    QString saveFileWithExtension(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter, const QString& extension) override;
    // QApplication::alert on the given window, else the active one, else the first visible
    // top-level window; nothing without a GUI application.
    void alert(QWidget* window) override;

    // The boxes' buttons and the file dialogs speak the programs' language: Qt's own Russian
    // texts are installed into the application. False where Qt's translations are not installed
    // (the texts then stay English).
    static bool InstallRussianTexts();
};
