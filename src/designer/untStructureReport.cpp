/*
 * Builds the HTML report of a controller branch. WriteReport first reads the head file's bytes and
 * appends the encoded body from BodyLines. It then writes the whole file atomically and hands its
 * absolute path to the opener. BodyLines walks the controller, each of its children and, depending
 * on the kind, their children, calling AddNodeToReport for each node. Each entry is a heading that
 * links to the node file's name, followed by the manufacturer parameters read from that file.
 * Every project text passes through Escaped, and the finished lines pass once through Encoded.
 */
#include "untStructureReport.h"

#include "CodePage.h"
#include "HtmlText.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "WrittenPage.h"
#include "untDictionary.h"
#include "untNodeKinds.h"

#include <QFile>
#include <QFileInfo>

namespace nodiplan {

namespace {

// The parameters a report lists: the manufacturer objects.
constexpr quint16 kFirstListedIndex = 0x2000;
// Both bounds are included; objects with an index outside them are skipped.
constexpr quint16 kLastListedIndex = 0x5FFF;

// A node that is not a TParentAddrNode gives null, so callers treat it as having no children.
const TAddrNodeContainer* childrenOf(const TAddrNode* node)
{
    const auto* parent = dynamic_cast<const TParentAddrNode*>(node);
    return parent ? parent->Children() : nullptr;
}

// A bold label followed by a blank, so the value written after it stands apart.
QString property(const char* name)
{
    return QStringLiteral("<strong class=\"property\">") + QString::fromUtf8(name) +
           QStringLiteral("</strong> ");
}

// The anchor wraps the name and every property, and the "properties" element opened here is closed
// only at the return, just before the link closes. A node inheriting both TController and TBusUnit
// gets both sets of counts: the count of all children for a controller, and detectors and
// input/output units counted by class for a bus unit.
QString heading(const TAddrNode* node, const QString& file)
{
    QString h = QStringLiteral("<a href=\"#") + file +
                QStringLiteral("\"><strong class=\"name\">") +
                TStructureReport::Escaped(node->Name()) +
                QStringLiteral("</strong> : <strong class=\"properties\">") + property("адрес:") +
                QString::number(node->Address()) + QStringLiteral("; ") + property("тип:") +
                TStructureReport::Escaped(node->TypeIdentifier()) + QLatin1Char(';');
    const TAddrNodeContainer* children = childrenOf(node);
    if (children && node->InheritsFromName(QStringLiteral("TController")))
        h += QLatin1Char(' ') + property("шлейфов:") + QString::number(children->Count()) +
             QLatin1Char(';');
    if (children && node->InheritsFromName(QStringLiteral("TBusUnit")))
        h += QLatin1Char(' ') + property("извещателей:") +
             QString::number(children->CountOfClass(QStringLiteral("TDetector"))) +
             QStringLiteral("; ") + property("блоков ввода-вывода:") +
             QString::number(children->CountOfClass(QStringLiteral("TIOUnit"))) + QLatin1Char(';');
    if (node->HasZones())
        h += QLatin1Char(' ') + property(node->HasSeveralZones() ? "зоны:" : "зона:") +
             TStructureReport::Escaped(node->ZonesText()) + QLatin1Char(';');
    return h + QStringLiteral("</strong></a>");
}

// The lines come out indented with tabs. An object with sub-entries becomes a linked tree node
// with its own nested list, whose link joins the file name and the decimal index; for example,
// file "a.xml" and index 0x2000 give "#a.xml_8192". An object without sub-entries is one line
// showing its name, user text and value.
void addParameters(const TDictionary& sheet, const QString& file, QStringList& lines)
{
    const QString tab = QStringLiteral("\t");
    lines << tab + QStringLiteral("<ul>");
    for (int i = 0; i < sheet.Count(); ++i) {
        const TIndex* object = sheet.GetIndex(i);
        if (object->Hidden || object->Index < kFirstListedIndex || object->Index > kLastListedIndex)
            continue;
        if (object->SubCount() > 0) {
            lines << tab + tab + QStringLiteral("<li><span class=\"treenode\"><a href=\"#") + file +
                         QLatin1Char('_') + QString::number(object->Index) +
                         QStringLiteral("\"><strong>") +
                         TStructureReport::Escaped(object->ParameterName) +
                         QStringLiteral("</strong></a></span>");
            lines << tab + tab + QStringLiteral("<ul>");
            for (int s = 0; s < object->SubCount(); ++s) {
                const TSub* sub = object->GetSub(s);
                // Hidden sub-entries and those with sub-index 0 or 255 are left out of the nested
                // list.
                if (sub->Hidden || sub->SubIndex == 0 || sub->SubIndex == 255)
                    continue;
                lines << tab + tab + tab + QStringLiteral("<li><span class=\"treenode\"><strong>") +
                             TStructureReport::Escaped(sub->ParameterName) +
                             QStringLiteral("</strong> = ") +
                             TStructureReport::Escaped(sub->ParameterValue) +
                             QStringLiteral("</span></li>");
            }
            lines << tab + tab + QStringLiteral("</ul>");
            // The sub-list belongs to the object's item.
            lines << tab + tab + QStringLiteral("</li>");
        } else {
            lines << tab + tab + QStringLiteral("<li><span class=\"treenode\"><strong>") +
                         TStructureReport::Escaped(object->ParameterName) + QLatin1Char(':') +
                         TStructureReport::Escaped(object->UserText) +
                         QStringLiteral("</strong> = ") +
                         TStructureReport::Escaped(object->ParameterValue) +
                         QStringLiteral("</span></li>");
        }
    }
    lines << tab + QStringLiteral("</ul>");
}

} // namespace

QString TStructureReport::CannotCreateText()
{
    return QStringLiteral("Не удается создать файл отчета");
}

QString TStructureReport::NoControllerText()
{
    return QStringLiteral("Устройство не выбрано");
}

QString TStructureReport::CannotOpenText(const QString& path)
{
    return WrittenPage::CannotOpenText(QStringLiteral("Отчет"), path);
}

QString TStructureReport::HeadFile()
{
    return Paths::resolveNoCase(TAddrNode::TemplatesFolder(), QStringLiteral("report_head.html"));
}

QString TStructureReport::Escaped(const QString& text)
{
    // The bytes are code page 1251 that decode back to the same characters.
    return CodePage::decode(HtmlText::Escaped(text, true));
}

// The lines are joined with CR LF. The whole text is encoded directly when the code page can hold
// all of it. Otherwise, only the characters it lacks are rewritten as decimal references, and the
// result is encoded.
QByteArray TStructureReport::Encoded(const QStringList& lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    if (CodePage::canEncode(text))
        return CodePage::encode(text);
    // The page says it is in code page 1251: what that code page lacks goes as a reference.
    QString referenced;
    referenced.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (CodePage::canEncode(c)) {
            referenced += c;
            continue;
        }
        char32_t code = c.unicode();
        // A surrogate pair becomes one reference for the full code point, e.g. U+1F600 gives
        // "&#128512;". A lone surrogate is referenced by its own unit value.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i));
        // The reference is made only of ASCII characters, so it always encodes.
        referenced += QStringLiteral("&#%1;").arg(quint32(code));
    }
    return CodePage::encode(referenced);
}

void TStructureReport::AddNodeToReport(const TAddrNode* node, QStringList& lines)
{
    // Only the file name, not its folder, serves as the link target in the heading and the
    // parameter links.
    const QString file = Escaped(QFileInfo(node->NodeFilePath()).fileName());
    // The node's level picks the entry's indentation class, e.g. "level_2" for a node at level 2.
    lines << QStringLiteral("<div class=\"level_%1\">").arg(node->Level());
    lines << QStringLiteral("<ul>") << QStringLiteral("<li>");
    lines << QStringLiteral("<span class=\"treenode\"><h4>") + heading(node, file) +
                 QStringLiteral("</h4></span>");
    // A file that cannot be read leaves the entry with its heading.
    TDictionary sheet;
    // An empty dictionary also gives the heading only, so no empty list is written.
    if (sheet.LoadFromFile(node->NodeFilePath()) && sheet.Count() > 0)
        addParameters(sheet, file, lines);
    lines << QStringLiteral("</li>") << QStringLiteral("</ul>") << QStringLiteral("</div>");
}

// Each bus unit's children follow it directly, so the entries keep tree order. The controller and
// its direct children are always listed. A kind that is neither Installation nor Formulas lists no
// grandchildren.
QStringList TStructureReport::BodyLines(const TAddrNode* controller, int kind)
{
    QStringList lines;
    lines << QStringLiteral("<body>") << QStringLiteral("<h2>Отчет</h2>")
          << QStringLiteral("<div id=\"multi-tree\">");
    AddNodeToReport(controller, lines);
    if (const TAddrNodeContainer* buses = childrenOf(controller)) {
        for (int i = 0; i < buses->Count(); ++i) {
            const TAddrNode* bus = buses->Item(i);
            AddNodeToReport(bus, lines);
            const TAddrNodeContainer* units = childrenOf(bus);
            for (int j = 0; units && j < units->Count(); ++j) {
                const TAddrNode* unit = units->Item(j);
                // Formulas takes addresses from 129 up: 128 itself is left out.
                if (kind == Installation || (kind == Formulas && unit->Address() > 128))
                    AddNodeToReport(unit, lines);
            }
        }
    }
    lines << QStringLiteral("</div>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines;
}

bool TStructureReport::WriteReport(const TAddrNode* controller, const QString& fileName, int kind,
                                   const Opener& opener, QString* error)
{
    // The error text is stored only when a pointer was given; every failure returns false.
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!controller)
        return fail(NoControllerText());
    // The head is read before anything is written, so a missing or unreadable head leaves the
    // target untouched. Its bytes are prepended as read, without re-encoding.
    QFile head(HeadFile());
    if (!head.open(QIODevice::ReadOnly))
        return fail(CannotCreateText());
    QByteArray bytes = head.readAll();
    if (head.error() != QFileDevice::NoError)
        return fail(CannotCreateText());
    head.close();
    bytes += Encoded(BodyLines(controller, kind));

    const QString target = Paths::toNative(fileName);
    // A write-protected report of an earlier run is replaced, as the user asked to.
    QFileInfo existing(target);
    // Only the owner's write permission is added; the other permissions are kept.
    if (existing.isFile() && !existing.isWritable())
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    if (!writeFileAtomic(target, bytes))
        return fail(CannotCreateText());
    // An empty opener counts as a refusal, so the report stays written but the open error is
    // returned.
    if (!opener || !opener(QFileInfo(target).absoluteFilePath()))
        return fail(CannotOpenText(QFileInfo(target).absoluteFilePath()));
    return true;
}

} // namespace nodiplan
