// The demo installation's node templates load as data sheets, and every formula they carry
// compiles against their type's argument catalogue and decodes back to itself.

#include "FormulaEngine.h"
#include "TestSupport.h"
#include "ZipArchive.h"
#include "untArgTable.h"
#include "untDictionary.h"
#include "untElement.h"
#include "untIndex.h"

#include <QFileInfo>

using namespace nodiconf;

TEST(DemoInstallation, TemplatesLoadAndTheirFormulasCompile)
{
    // The archive path is built from the NODI_PROGRAM_DIR macro, so this test depends on the build
    // having produced templates.zip there and stops at once if it has not.
    const QString zip = QStringLiteral(NODI_PROGRAM_DIR) + QStringLiteral("/templates.zip");
    ASSERT_TRUE(QFileInfo::exists(zip)) << "the build has not made templates.zip";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ZipArchive archive;
    // Extracting into a fresh temporary directory leaves the installed archive untouched, and the
    // templates end up under Templates/ below that directory.
    archive.setBaseFolder(dir.path());
    ASSERT_TRUE(archive.open(zip) && archive.extractAll()) << archive.errorString().toStdString();
    const QString templates = dir.path() + QStringLiteral("/Templates/");

    // Each case gives a template, the argument base its formulas compile against (null when it has
    // none), the exact formula count and the argument table's slot count, e.g. BusUnit.ini with 4
    // formulas and 255 slots.
    struct Case
    {
        const char* file;
        const char* argsBase;
        int formulas;
        int argTableSlots;
    } cases[] = {
        {"BusUnit.ini", "ArgsBus.sqlite", 4, 255}, {"IOUnit.ini", "ArgsBus.sqlite", 4, 64},
        {"Controller.ini", nullptr, 0, 0},         {"Detector_Smoke.ini", nullptr, 0, 0},
        {"Detector_Heat.ini", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        TDictionary sheet;
        QString error;
        ASSERT_TRUE(sheet.LoadFromFile(templates + c.file, &error)) << error.toStdString();
        EXPECT_EQ(sheet.HasFormulas, c.formulas > 0) << c.file;
        // Templates without an argument base only have their HasFormulas flag checked, because
        // they have no argument table or formulas to compile.
        if (!c.argsBase)
            continue;
        EXPECT_EQ(sheet.ArgTable->SlotCount, c.argTableSlots) << c.file;

        FormulaEngine engine;
        engine.ArgumentsBasePath = templates + c.argsBase;
        engine.Dictionary = &sheet;
        // InitData runs after both ArgumentsBasePath and Dictionary are set, and before any
        // ApplyFormula call.
        ASSERT_TRUE(engine.InitData()) << c.argsBase;
        int formulas = 0;
        for (int i = 0; i < sheet.Count(); ++i) {
            TIndex* o = sheet.GetIndex(i);
            if (o->DataType != TElement::DataTypeFormula)
                continue;
            ++formulas;
            const QString text = o->ParameterValue;
            o->Loaded = true;
            FormulaLine edit(text);
            FormulaNode node{o, o->ParameterName};
            EXPECT_TRUE(engine.ApplyFormula(edit, node, false))
                << c.file << ": " << text.toStdString();
            // Comparing against the text read before compiling shows that compiling and decoding
            // leave the stored formula unchanged.
            EXPECT_EQ(o->ParameterValue, text) << c.file; // kept in the normal form
        }
        // The count must match exactly, so an extra or a missing formula entry both fail the case.
        EXPECT_EQ(formulas, c.formulas) << c.file;
    }
}
