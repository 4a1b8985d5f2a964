#include "QtPrompts.h"

#include "Paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTranslator>

#include <algorithm>

namespace {

// What a title bar takes beside its caption: the window's icon and its three buttons, with their
// gaps and the frame.
constexpr int kTitleBarExtra = 120;

// A box's text takes at most this share of the screen's height: the title bar, the buttons, the
// box's margins and its details, once shown, take the rest.
constexpr int kTextShareOfScreen = 2;
// What the box takes beside its text's width: the icon, the gaps and the margins.
constexpr int kBesideText = 100;
// The gap a push button keeps between its picture and its text.
constexpr int kIconGap = 4;

// The text a box shows, cut to the whole lines the screen has room for, with the number of the
// others; empty when it fits as it is. A box sizes itself to its whole text: a text of many lines
// (a group rename of a hundred nodes, one failure each) would make it taller than the screen, its
// buttons out of reach.
QString cutToScreen(const QMessageBox& box, const QString& text, QWidget* parent)
{
    const QScreen* screen =
        parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry();
    // The box wraps its text at half the screen's width, 500 pixels at most (as Qt's box does).
    const int width = std::max(std::min(area.width() / 2, 500) - kBesideText, 100);
    const int room = area.height() / kTextShareOfScreen;
    const QFontMetrics metrics(box.font());
    const auto height = [&](const QString& line) {
        return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, line).height();
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    int used = 0;
    for (const QString& line : lines)
        used += height(line);
    if (used <= room)
        return {};
    const auto rest = [&lines](qsizetype kept) {
        return QStringLiteral("...и ещё строк: %1 (все строки — в подробностях)")
            .arg(lines.size() - kept);
    };
    // The first line always, then each next one while it and the count still fit.
    qsizetype kept = 1;
    used = height(lines.front());
    while (kept < lines.size() - 1 &&
           used + height(lines.at(kept)) + height(rest(kept + 1)) <= room) {
        used += height(lines.at(kept));
        ++kept;
    }
    return lines.mid(0, kept).join(QLatin1Char('\n')) + QLatin1Char('\n') + rest(kept);
}

// A modal box of the kind, found by its object name ("boxInformation", "boxConfirm", "boxAsk",
// "boxError", "boxReplace"); the button it was closed with.
QMessageBox::StandardButton runBox(QWidget* parent, const char* name, QMessageBox::Icon icon,
                                   const QString& caption, const QString& text,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName(QLatin1String(name));
    // A text too long for the screen shows what fits; all of it is in the details, which scroll.
    if (const QString cut = cutToScreen(box, text, parent); !cut.isEmpty()) {
        box.setText(cut);
        box.setDetailedText(text);
        // The details button Qt adds has no picture of its own, unlike OK beside it where the
        // style gives the box's buttons theirs. Its width is of its longer text alone (it is
        // that of "Скрыть подробности..." too): the picture's room is added, or the text is cut.
        if (box.style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, &box))
            for (QAbstractButton* button : box.buttons())
                if (box.buttonRole(button) == QMessageBox::ActionRole && button->icon().isNull()) {
                    button->setIcon(box.style()->standardIcon(QStyle::SP_FileDialogDetailedView,
                                                              nullptr, &box));
                    button->setMinimumWidth(button->sizeHint().width() +
                                            button->iconSize().width() + kIconGap);
                }
    }
    box.setDefaultButton(defaultButton);
    // The texts name nodes, files and values as they are held: a name that looks like markup
    // ("<b>") is shown as it is, not as markup.
    box.setTextFormat(Qt::PlainText);
    // Qt widens a box for its caption in the plain font with a little room to spare; a title bar
    // sets it in bold beside the window's icon and three buttons, so a longer caption
    // ("Сохранить проект как..." over a one-line question) was cut short there. Room for it is
    // kept in the box's own layout (the box fixes its size itself).
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        QFont title = box.font();
        title.setBold(true);
        const int width = QFontMetrics(title).horizontalAdvance(caption) + kTitleBarExtra;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void QtPrompts::information(QWidget* parent, const QString& caption, const QString& text)
{
    runBox(parent, "boxInformation", QMessageBox::Information, caption, text, QMessageBox::Ok,
           QMessageBox::Ok);
}

bool QtPrompts::confirm(QWidget* parent, const QString& caption, const QString& text)
{
    return runBox(parent, "boxConfirm", QMessageBox::Question, caption, text,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool QtPrompts::confirmDefaultYes(QWidget* parent, const QString& caption, const QString& text)
{
    return runBox(parent, "boxConfirm", QMessageBox::Question, caption, text,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

Prompts::Answer QtPrompts::ask(QWidget* parent, const QString& caption, const QString& text)
{
    switch (runBox(parent, "boxAsk", QMessageBox::Question, caption, text,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void QtPrompts::error(QWidget* parent, const QString& text)
{
    const QString caption =
        applicationTitle().isEmpty() ? QApplication::applicationDisplayName() : applicationTitle();
    runBox(parent, "boxError", QMessageBox::Critical, caption, errorText(text), QMessageBox::Ok,
           QMessageBox::Ok);
}

bool QtPrompts::password(QWidget* parent, const QString& caption, const QString& prompt,
                         QString* password)
{
    bool ok = false;
    const QString p =
        QInputDialog::getText(parent, caption, prompt, QLineEdit::Password, QString(), &ok);
    if (ok && password)
        *password = p;
    return ok;
}

QString QtPrompts::openFile(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtPrompts::saveFile(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QString QtPrompts::saveFileWithExtension(QWidget* parent, const QString& caption,
                                         const QString& folder, const QString& filter,
                                         const QString& extension)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(extension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString name = Paths::withDefaultExtension(chosen, extension);
    // The dialog asked about the name as typed. A name with a dot gets no suffix from it, and
    // "page." is written as "page.html": that file is not replaced without a question either.
    // No cancels the save, as the dialog's Cancel does.
    if (name != chosen && QFileInfo::exists(name) &&
        runBox(parent, "boxReplace", QMessageBox::Warning, caption,
               QCoreApplication::translate("QFileDialog",
                                           "%1 already exists.\nDo you want to replace it?")
                   .arg(QFileInfo(name).fileName()),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return {};
    return name;
}

void QtPrompts::alert(QWidget* window)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QWidget* w = window ? window->window() : QApplication::activeWindow();
    if (!w) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget* t : tops)
            if (t->isVisible()) {
                w = t;
                break;
            }
    }
    // One flash: the alert ends by itself after a second (0 would keep it until activation).
    if (w)
        QApplication::alert(w, 1000);
}

bool QtPrompts::InstallRussianTexts()
{
    auto* qtTexts = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!qtTexts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                       QStringLiteral("_"), folder)) {
        delete qtTexts;
        return false;
    }
    return QCoreApplication::installTranslator(qtTexts);
}
