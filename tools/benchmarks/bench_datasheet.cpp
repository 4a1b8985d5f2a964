// Loads and saves a generated node parameter file of about 3,000 objects with sub-entries.
//
//   bench_datasheet generate FILE [OBJECTS]  writes the data sheet (3,000 objects unless given;
//                                        at most 16,384, the objects 0x2000 to 0x5FFF)
//   bench_datasheet load FILE RUNS       prints the median load time in ms
//   bench_datasheet save FILE RUNS       prints the median time of a save onto FILE in ms
#include "untDictionary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The data sheet's size when generate is given no count.
constexpr int kObjects = 3000;
// With indexes 0x2000 + i, the largest count, 16,384, ends at index 0x5FFF, so the quint16 index
// never wraps and never reaches the table at 0x1F00.
constexpr int kMostObjects = 0x4000;

// Fills an empty dictionary with fixed header texts, twenty comment lines, one table object at
// 0x1F00, and then the given number of objects from index 0x2000 upward.
void generate(TDictionary& d, int objects)
{
    d.Description = QStringLiteral("Сгенерированный паспорт для замера");
    d.CreatedBy = QStringLiteral("Замер");
    d.CreationTime = QStringLiteral("10:00AM");
    d.CreationDate = QStringLiteral("01-01-2026");
    d.FileVersion = QStringLiteral("1");
    d.EDSVersion = QStringLiteral("4.0");
    d.VendorName = QStringLiteral("Завод");
    d.ProductName = QStringLiteral("Блок");
    d.NodeName = QStringLiteral("Узел");
    for (int i = 0; i < 20; ++i)
        d.Comments << QStringLiteral("Строка комментария %1").arg(i + 1);
    d.HasFormulas = true;
    TIndex* table = d.AddIndex(0x1F00, TIndex::ManufacturerObjects);
    table->ObjectType = 8;
    table->SetDataType(0xA0);
    table->SetHighLimit(QStringLiteral("1020"));
    for (int i = 0; i < objects; ++i) {
        // The first 20 objects go to the mandatory list, the next 180 to the optional list, and
        // the rest to the manufacturer list.
        const quint8 list = i < 20
                                ? TIndex::MandatoryObjects
                                : (i < 200 ? TIndex::OptionalObjects : TIndex::ManufacturerObjects);
        TIndex* o = d.AddIndex(quint16(0x2000 + i), list);
        o->ParameterName = QStringLiteral("Параметр номер %1 прибора").arg(i);
        o->Denotation = QStringLiteral("Описание параметра %1").arg(i);
        // Every seventh object (i = 0, 7, 14, …) gets no sub-entries. Where i is also a multiple
        // of 14 it gets data type 0x09, otherwise 0xF0: i = 7 gives 0xF0, i = 14 gives 0x09.
        if (i % 7 == 0) {
            o->ObjectType = 7;
            o->SetDataType(i % 14 == 0 ? 0x09 : 0xF0);
            o->AccessType = 3;
            o->SetHighLimit(QStringLiteral("64"));
            o->SetDefaultValue(QStringLiteral("Текст %1").arg(i));
            // The value starts equal to the default.
            o->ParameterValue = o->DefaultValue;
            o->PDOMapping = 0;
            continue;
        }
        o->ObjectType = 9;
        o->UserText = QStringLiteral("Помещение %1").arg(i % 50);
        // Every other object gets 1 + i % 9 sub-entries: i = 10 gets 2, i = 8 gets 9.
        const int subs = 1 + i % 9;
        for (int j = 0; j < subs; ++j) {
            TSub* s = o->AddSub(quint8(j));
            s->ObjectType = 7;
            // Sub-entry 0 gets type 0x05 with access 1. Odd sub-entries get 0x07 with limits 0 to
            // 0xFFFF. Even non-zero ones get 0x03 with limits -100 to 100.
            s->SetDataType(j == 0 ? 0x05 : (j % 2 ? 0x07 : 0x03));
            s->AccessType = j == 0 ? 1 : 3;
            s->ParameterName = QStringLiteral("Поле %1 параметра %2").arg(j).arg(i);
            s->SetLowLimit(j % 2 ? QStringLiteral("0") : QStringLiteral("-100"));
            s->SetHighLimit(j % 2 ? QStringLiteral("0xFFFF") : QStringLiteral("100"));
            s->SetDefaultValue(QString::number(j * 3));
            // The value is i + j and the default is j * 3, so most values differ from their
            // defaults.
            s->ParameterValue = QString::number(i + j);
            s->PDOMapping = 0;
            s->Denotation = QStringLiteral("ед. %1").arg(j);
        }
    }
}

// With an even count it averages the two middle times: {1, 2, 3, 4} gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Prints the text to standard error and returns 1, which main passes on as its exit code.
int fail(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return fail(QStringLiteral("usage: bench_datasheet generate FILE [OBJECTS] | "
                                   "load|save FILE [RUNS]"));
    const QString mode = args[1];
    const QString file = args[2];
    // The fourth argument is read as RUNS (at least 1, default 7), while generate reads the same
    // argument as the object count.
    const int runs = args.size() > 3 ? std::max(1, args[3].toInt()) : 7;
    QString error;

    if (mode == QLatin1String("generate")) {
        // toInt gives 0 for text that is not a number, and the range check then rejects it.
        const int objects = args.size() > 3 ? args[3].toInt() : kObjects;
        if (objects < 1 || objects > kMostObjects)
            return fail(QStringLiteral("objects: 1 to %1").arg(kMostObjects));
        TDictionary d;
        generate(d, objects);
        // Any file left from an earlier run is removed before the save.
        QFile::remove(file);
        return d.SaveToFile(file, &error) ? 0 : fail(error);
    }

    std::vector<double> times;
    if (mode == QLatin1String("load")) {
        for (int r = 0; r < runs; ++r) {
            // Each run loads into a fresh dictionary, so every time includes building it from
            // empty.
            TDictionary d;
            QElapsedTimer t;
            t.start();
            if (!d.LoadFromFile(file, &error))
                return fail(error);
            times.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    } else if (mode == QLatin1String("save")) {
        // The file is loaded once, untimed, and then saved over itself RUNS times; only the saves
        // are timed.
        TDictionary d;
        if (!d.LoadFromFile(file, &error))
            return fail(error);
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            if (!d.SaveToFile(file, &error))
                return fail(error);
            times.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    } else {
        return fail(QStringLiteral("unknown mode ") + mode);
    }
    std::printf("%.1f\n", median(times));
    return 0;
}
