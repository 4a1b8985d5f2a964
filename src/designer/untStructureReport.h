#pragma once

// The HTML report of a controller branch: the installation's head file "report_head.html" (page
// head, styles and the script that folds the nested lists) followed by one entry per node with
// its name, address, type, counts and zones and the manufacturer parameters of its node file
// with their values. The page is written in code page 1251, as its head declares; a character
// that code page lacks is written as a character reference, so nothing is lost. Every text taken
// from the project (names, values, file names) is escaped, so a name holding mark-up or script
// shows as text and never runs in the browser. A character that HTML does not allow in a page (a
// control character, or the byte 0x98 that the code page leaves undefined) becomes U+FFFD, so a
// browser reads the page to its end.
//
// The file is written whole or not at all (a failed write leaves the file that was there), and
// only a written report is opened.

#include <QString>
#include <QStringList>

#include <functional>

namespace nodiplan {

class TAddrNode;

class TStructureReport
{
public:
    enum Kind
    {
        // Every node of the branch.
        Installation = 1,
        // The controller, its bus units and, of their children, those above address 128.
        Formulas = 2,
    };

    // Opens a written report with the desktop's default program; true when it was taken.
    using Opener = std::function<bool(const QString& path)>;

    // "Не удается создать файл отчета": the head could not be read or the file not written.
    static QString CannotCreateText();
    // "Устройство не выбрано": the command found no controller to report on.
    static QString NoControllerText();
    // The written report could not be opened.
    static QString CannotOpenText(const QString& path);

    // The head file in the project's templates folder.
    static QString HeadFile();

    // Writes the report of the controller's branch into the file and opens it through the
    // opener. False with the text to show: CannotCreateText() when nothing was written (the file
    // that was there is left as it was, nothing is opened), CannotOpenText() when the report was
    // written but the opener refused it.
    static bool WriteReport(const TAddrNode* controller, const QString& fileName, int kind,
                            const Opener& opener, QString* error = nullptr);

    // The body lines after the head, from "<body>" to "</html>".
    static QStringList BodyLines(const TAddrNode* controller, int kind);
    // Appends the lines of one node entry; a node file that cannot be read gives the heading
    // only.
    static void AddNodeToReport(const TAddrNode* node, QStringList& lines);

    // The text as the page holds it: "&", "<", ">" and both quotes as references, a character
    // without a code page 1251 form as a numeric reference, and one that HTML does not allow
    // (control characters, the C1 range with the undefined byte 0x98) as U+FFFD.
    static QString Escaped(const QString& text);
    // The lines as the file holds them: each followed by CR LF, in code page 1251, a character
    // without a code page 1251 form as a numeric character reference.
    static QByteArray Encoded(const QStringList& lines);
};

} // namespace nodiplan
