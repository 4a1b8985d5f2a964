// Compiles and decodes 1,000 generated formulas of ten words against an argument catalogue of
// 500 rows, built as a SQLite file and opened once.
//
//   bench_formula RUNS      prints "COMPILE DECODE", the median times per formula in us
#include "FormulaEngine.h"
#include "FormulaLanguage.h"
#include "untArgTable.h"
#include "untDictionary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace nodiconf;

namespace {

// Each row's StatesTable names one of kStatesTables tables, chosen by the row's index modulo ten.
constexpr int kRows = 500;
constexpr int kStatesTables = 10;
constexpr int kFormulas = 1000;

// Row i: type number i % 250 + 1; rows that share a type number take loop numbers 0-7 and 8-15
// (so that every argument text names one row back). A third
// of the rows take a loop number and an address, a third one number, a third none.
QString denotation(int i)
{
    switch (i % 3) {
    case 0:
        return QStringLiteral("Датчик%1[,]").arg(i);
    case 1:
        return QStringLiteral("Зона%1[]").arg(i);
    default:
        return QStringLiteral("Объект%1").arg(i);
    }
}

// Sends the whole catalogue as one SQL script with synchronous writes off, so the 500 rows and ten
// tables go in one transaction and one sqlite3_exec call; any failing statement makes the result
// false.
bool writeCatalogue(const QString& path)
{
    QString sql = QStringLiteral(
        "PRAGMA synchronous = OFF; BEGIN;"
        "CREATE TABLE Root (ID INTEGER, Denotation TEXT, Description TEXT, TypeNum INTEGER, "
        "BusMin INTEGER, BusMax INTEGER, AddrMin INTEGER, AddrMax INTEGER, StatesTable TEXT);");
    for (int i = 0; i < kRows; ++i) {
        // half is 0 for rows 0-249 and 1 for rows 250-499, and TypeNum is i % 250 + 1, so rows i
        // and i + 250 share a type number but have bus ranges eight apart. For example, row 252
        // gets type 3, bus 9-15, address 1-127 and states table 2.
        const int half = i / 250;
        int busMin = half * 8, busMax = half * 8, addrMin = 0, addrMax = 0;
        if (i % 3 == 0) {
            busMin = 1 + half * 8;
            busMax = 7 + half * 8;
            addrMin = 1;
            addrMax = 127;
        } else if (i % 3 == 1) {
            addrMin = 1;
            addrMax = 255;
        }
        sql += QStringLiteral("INSERT INTO Root VALUES (%1, '%2', 'Описание %1', %3, %4, %5, %6, "
                              "%7, 'Состояния%8');")
                   .arg(i + 1)
                   .arg(denotation(i))
                   .arg(i % 250 + 1)
                   .arg(busMin)
                   .arg(busMax)
                   .arg(addrMin)
                   .arg(addrMax)
                   .arg(i % kStatesTables);
    }
    for (int t = 0; t < kStatesTables; ++t) {
        sql += QStringLiteral("CREATE TABLE Состояния%1 (ID TEXT, Denotation TEXT, Description "
                              "TEXT);")
                   .arg(t);
        // Seven state rows and three level rows per table match the ranges argument() draws from:
        // 1-7 for non-numeric states and 1-3 for numeric ones.
        for (int s = 1; s <= 7; ++s)
            sql += QStringLiteral("INSERT INTO Состояния%1 VALUES ('00%2', 'Состояние%2', '');")
                       .arg(t)
                       .arg(s);
        for (int s = 1; s <= 3; ++s)
            sql += QStringLiteral("INSERT INTO Состояния%1 VALUES ('80%2', 'Уровень%2', '');")
                       .arg(t)
                       .arg(s);
    }
    sql += QStringLiteral("COMMIT;");
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    const bool ok =
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A deterministic stream of numbers.
struct Random
{
    // The seed is fixed, so every run and every process builds the same formula texts.
    quint32 state = 12345;
    int next(int n)
    {
        // A linear congruential step with wrap-around on 32 bits; next(n) returns a value from 0
        // to n - 1, taken from the bits above the lowest eight.
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % quint32(n));
    }
};

QString argument(Random& r, bool numeric)
{
    // The bracket values stay inside the drawn row's ranges. Row 3 (half 0, i % 3 == 0) gets a bus
    // from 1-7 and an address from 1-127, and row 253 gets a bus from 9-15, so each text names one
    // catalogue row.
    const int i = r.next(kRows);
    QString name = denotation(i);
    const int half = i / 250;
    if (i % 3 == 0)
        name.replace(QStringLiteral("[,]"),
                     QStringLiteral("[%1,%2]").arg(1 + half * 8 + r.next(7)).arg(1 + r.next(127)));
    else if (i % 3 == 1)
        name.replace(QStringLiteral("[]"), QStringLiteral("[%1]").arg(1 + r.next(255)));
    const QString state = numeric ? QStringLiteral("Уровень%1").arg(1 + r.next(3))
                                  : QStringLiteral("Состояние%1").arg(1 + r.next(7));
    return name + QLatin1Char('.') + state;
}

// Ten words each, in their normal text.
QStringList formulas()
{
    Random r;
    QStringList list;
    for (int f = 0; f < kFormulas; ++f) {
        // Even formulas use four state arguments. Odd formulas compare one numeric level argument
        // with a number from 1-255, then add three state arguments.
        if (f % 2 == 0)
            list << QStringLiteral("%1 и %2 или не ( %3 иск %4 )")
                        .arg(argument(r, false), argument(r, false), argument(r, false),
                             argument(r, false));
        else
            list << QStringLiteral("%1 > %2 и ( %3 или %4 иск %5 )")
                        .arg(argument(r, true))
                        .arg(1 + r.next(255))
                        .arg(argument(r, false), argument(r, false), argument(r, false));
    }
    return list;
}

// Takes a copy so the caller's times stay unsorted. For an even count it returns the upper of the
// two middle values, so four runs give the third smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument makes atoi return 0, which max turns into one run; with no argument
    // there are five runs.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("ArgDef.db"));
    if (!writeCatalogue(path)) {
        std::fprintf(stderr, "cannot write the catalogue\n");
        return 1;
    }
    TDictionary dictionary;
    FormulaEngine engine;
    engine.ArgumentsBasePath = path;
    engine.Dictionary = &dictionary;
    // The catalogue is opened once here, so the timed loop measures no database open.
    if (!engine.InitData()) {
        std::fprintf(stderr, "cannot open the catalogue\n");
        return 1;
    }
    const QStringList texts = formulas();
    std::vector<double> compileTimes;
    std::vector<double> decodeTimes;
    for (int run = 0; run < runs; ++run) {
        qint64 compileNs = 0;
        qint64 decodeNs = 0;
        QElapsedTimer timer;
        for (const QString& text : texts) {
            // The line is built before the timer starts, so only splitting and compiling count as
            // compile time.
            FormulaLine line(text);
            timer.start();
            QStringList words;
            engine.SplitTokens(line, words);
            QList<int> code;
            QString expected;
            int position = 0;
            const bool compiled = engine.CompileFormula(words, code, 1000, expected, position);
            compileNs += timer.nsecsElapsed();
            if (!compiled) {
                std::fprintf(stderr, "does not compile: %s\n", qPrintable(text));
                return 1;
            }
            timer.start();
            QString decoded;
            const bool ok = engine.DecodeFormula(code, decoded);
            decodeNs += timer.nsecsElapsed();
            // A formula must decode to exactly its source text; this is why the generated texts
            // are written in the decoder's normal form.
            if (!ok || decoded != text) {
                std::fprintf(stderr, "decodes as '%s': %s\n", qPrintable(decoded),
                             qPrintable(text));
                return 1;
            }
            // The code is released outside both timed spans, so its cost is in neither figure.
            Formula::ReleaseCode(code, *dictionary.ArgTable);
        }
        // These are microseconds per formula. For example, 25,000,000 ns over 1000 formulas gives
        // 25.0.
        compileTimes.push_back(compileNs / 1000.0 / texts.size());
        decodeTimes.push_back(decodeNs / 1000.0 / texts.size());
    }
    std::printf("%.1f %.1f\n", median(compileTimes), median(decodeTimes));
    return 0;
}
