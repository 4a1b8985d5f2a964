// The time from Ctrl+Space on an empty formula, and from typing "." after an argument, to the
// item list shown, in the formula editor frame against a catalogue of 500 arguments whose
// states table has 200 rows (a SQLite file, opened once).
//
//   bench_formula_complete RUNS    prints "CTRLSPACE_MEDIAN CTRLSPACE_WORST DOT_MEDIAN DOT_WORST"
//                                  in milliseconds
#include "CodePage.h"
#include "ConfiguratorDocument.h"
#include "untFrameFormulaEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace nodiconf;

namespace {

constexpr int kArguments = 500;
constexpr int kStates = 200;

// The whole catalogue is built as one SQL script inside a single transaction and run with one
// sqlite3_exec call, so it returns false if the file cannot be opened or any statement fails.
bool writeCatalogue(const QString& path)
{
    QString sql = QStringLiteral(
        "PRAGMA synchronous = OFF; BEGIN;"
        "CREATE TABLE Root (ID INTEGER, Denotation TEXT, Description TEXT, TypeNum INTEGER, "
        "BusMin INTEGER, BusMax INTEGER, AddrMin INTEGER, AddrMax INTEGER, StatesTable TEXT);");
    // Odd indices get the bracketed name with bus range 1..7 and address range 1..127, and even
    // ones get a plain name with all four limits 0. For example, i=3 gives ID 4 and TypeNum 4,
    // while i=250 wraps TypeNum back to 1. Every row names the same states table.
    for (int i = 0; i < kArguments; ++i) {
        const QString name =
            i % 2 ? QStringLiteral("Датчик%1[,]").arg(i) : QStringLiteral("Объект%1").arg(i);
        sql += QStringLiteral("INSERT INTO Root VALUES (%1, '%2', 'Описание аргумента %1', %3, "
                              "%4, %5, %6, %7, 'Состояния');")
                   .arg(i + 1)
                   .arg(name)
                   .arg(i % 250 + 1)
                   .arg(i % 2 ? 1 : 0)
                   .arg(i % 2 ? 7 : 0)
                   .arg(i % 2 ? 1 : 0)
                   .arg(i % 2 ? 127 : 0);
    }
    sql += QStringLiteral("CREATE TABLE Состояния (ID TEXT, Denotation TEXT, Description TEXT);");
    // The state ID is s+1 written as three lowercase hex digits, so s=9 gives "00a" and s=199
    // gives "0c8".
    for (int s = 0; s < kStates; ++s)
        sql += QStringLiteral("INSERT INTO Состояния VALUES ('%1', 'Состояние%2', "
                              "'Описание состояния %2');")
                   .arg(s + 1, 3, 16, QLatin1Char('0'))
                   .arg(s);
    sql += QStringLiteral("COMMIT;");
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    const bool ok =
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed whether or not the script succeeded.
    sqlite3_close(db);
    return ok;
}

// Writes a node description with two manufacturer objects, the argument table 0x2100 and the
// formula 0x2200, whose starting value names a state of argument 0.
bool writeNode(const QString& path)
{
    const QString text = QStringLiteral(
        "[FileInfo]\r\nFileName=bench.eds\r\n\r\n[TypeDefinitions]\r\nSupportedObjects=2\r\n"
        "1=0xA0\r\n2=0xF0\r\n\r\n[ManufacturerObjects]\r\nSupportedObjects=2\r\n1=0x2100\r\n"
        "2=0x2200\r\n\r\n[2100]\r\nParameterName=Таблица аргументов\r\nObjectType=0x7\r\n"
        "DataType=0x00A0\r\nAccessType=rw\r\nHighLimit=0x400\r\n\r\n[2200]\r\n"
        "ParameterName=Формула\r\nObjectType=0x7\r\nDataType=0x00F0\r\nAccessType=rw\r\n"
        "HighLimit=200\r\nParameterValue=Объект0.Состояние1\r\n");
    QFile f(path);
    // False if the file cannot be opened or encoding yields nothing to write.
    return f.open(QIODevice::WriteOnly) && f.write(CodePage::encode(text)) > 0;
}

// The frame's host: nothing is being focused, nothing needs taking over.
class Host : public nodiconf::FrameHost
{
public:
    bool FocusChanging() const override { return false; }
    void SetValueChanged(bool) override {}
    void SetModified(bool) override {}
    bool ApplyCurrentValue() override { return true; }
    void ApplyPendingValue() override {}
    bool IsSelectedWritable() const override { return true; }
    bool EditText(const TElement*, QString*) const override { return false; }
    void SetEditText(const TElement*, const QString&) override {}
    void FocusNextNode() override {}
};

// sendEvent delivers both events synchronously, so the editor has handled the key before this
// returns.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
}

// The vector must not be empty. For an even size this takes the upper middle value, so four values
// give index 2. The vector is a copy, so the caller's order is kept.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A missing argument means 100 runs, and 0 or text that atoi cannot read becomes 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("Args.sqlite"));
    const QString node = dir.filePath(QStringLiteral("node.ini"));
    if (!writeCatalogue(catalogue) || !writeNode(node)) {
        std::fprintf(stderr, "cannot write the catalogue or the node file\n");
        return 1;
    }
    TConfiguratorDocument document;
    if (!document.OpenCatalogue(catalogue) || !document.LoadFile(node)) {
        std::fprintf(stderr, "cannot open the catalogue or the node file\n");
        return 1;
    }
    Host host;
    nodiconf::TframeFormulaEditor frame;
    frame.SetHost(&host);
    frame.SetDocument(&document);
    // Binds the frame to the node of object 0x2200, the formula parameter written by writeNode.
    frame.SetNode(document.FindElementNode(document.Dictionary().FindIndex(0x2200)));
    frame.InitData();
    frame.resize(700, 500);
    frame.show();
    frame.ShowData();
    nodiconf::TFormulaTextEdit* edit = frame.sedtFormula();
    edit->setFocus();
    // Lets showing and focusing finish so the first timed key does not pay for them.
    QApplication::processEvents();

    // Each call closes any open list, loads the line, puts the cursor at its end and flushes
    // events before the timer starts, so only the key and the repaint it causes are measured.
    auto measure = [&](const QString& line, int k, Qt::KeyboardModifiers mods, const QString& text,
                       std::vector<double>& times) {
        frame.ClosePopups();
        edit->setPlainText(line);
        edit->moveCursor(QTextCursor::End);
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        key(edit, k, mods, text);
        // Shown means painted.
        QApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        const int rows = int(frame.scpFormulaItem()->Items().size());
        // A sample counts only if the list is visible and holds at least kStates rows; otherwise
        // nothing is recorded and the caller stops the benchmark.
        if (!frame.scpFormulaItem()->isVisible() || rows < kStates)
            return false;
        times.push_back(ms);
        return true;
    };
    std::vector<double> ctrlSpace, dot;
    for (int i = 0; i < runs; ++i) {
        // The dot case uses argument 2*(i%250)+1, which always lands on an odd, bracketed argument
        // between 1 and 499: i=0 gives 1 and i=250 wraps to 1 again. Its index [1,5] lies within
        // the bus and address limits those arguments have.
        if (!measure(QString(), Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "),
                     ctrlSpace) ||
            !measure(QStringLiteral("Датчик%1[1,5]").arg(2 * (i % 250) + 1), Qt::Key_Period,
                     Qt::NoModifier, QStringLiteral("."), dot)) {
            std::fprintf(stderr, "the list did not open\n");
            return 1;
        }
    }
    // Each vector holds exactly runs samples, since any failed measurement returned earlier, so
    // neither is empty here.
    std::printf("%.2f %.2f %.2f %.2f\n", median(ctrlSpace),
                *std::max_element(ctrlSpace.begin(), ctrlSpace.end()), median(dot),
                *std::max_element(dot.begin(), dot.end()));
    return 0;
}
