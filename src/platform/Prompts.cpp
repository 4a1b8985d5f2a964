/*
 * Holds the installed prompt service and the application title as file-wide state. instance()
 * falls back to a silent service while none is installed.
 */
#include "Prompts.h"

#include "Paths.h"

namespace {
Prompts* installed = nullptr;
QString& title()
{
    static QString text;
    return text;
}
} // namespace

QString Prompts::applicationTitle()
{
    return title();
}

void Prompts::setApplicationTitle(const QString& text)
{
    title() = text;
}

QString Prompts::errorText(const QString& message)
{
    // Compares by character code: "Нет файла" ends with a letter and gets a full stop, while a
    // text ending in ")" or "!" sorts before "." and keeps its ending.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

Prompts& Prompts::instance()
{
    static SilentPrompts silent;
    return installed ? *installed : silent;
}

void Prompts::setInstance(Prompts* prompts)
{
    installed = prompts;
}

QString Prompts::saveFileWithExtension(QWidget* parent, const QString& caption,
                                       const QString& folder, const QString& filter,
                                       const QString& extension)
{
    return Paths::withDefaultExtension(saveFile(parent, caption, folder, filter), extension);
}
