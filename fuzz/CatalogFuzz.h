#pragma once

// What the configurator does with an argument catalogue file: opened into memory, every argument
// object listed with its states, each name looked up and each argument word encoded and decoded
// back.

#include "CatalogDb.h"
#include "FormulaCatalogue.h"
#include "FuzzSupport.h"
#include "untDatabase.h"
#include "untProcessCtrl.h"

namespace fuzz {

inline void openCatalogue(const QString& path)
{
    using namespace nodiconf;
    // A batch run: failed reads are counted, never shown.
    static TProcessCtrl* run = [] {
        auto* ctrl = new TProcessCtrl;
        ctrl->RunMode = TProcessCtrl::rmBatchRead;
        return ctrl;
    }();
    CatalogDb catalogue;
    TDataBase db(&catalogue, run);
    if (!db.Connect(path))
        return;
    FormulaCatalogue formulas(&db);
    QList<FormulaCatalogue::Proposal> objects;
    formulas.AddArgumentProposals(objects);
    for (qsizetype i = 0; i < objects.size() && i < 16; ++i) {
        const QString name = objects[i].denotation;
        FormulaCatalogue::Argument argument;
        int minimum, maximum, kind, busMin, busMax, addrMin, addrMax;
        formulas.GetNumberRange(name, minimum, maximum, kind);
        formulas.GetArgumentRanges(name, busMin, busMax, addrMin, addrMax);
        if (!formulas.FindArgument(name, argument))
            continue;
        QList<FormulaCatalogue::Proposal> states;
        formulas.AddStateProposals(argument.statesTable, states);
        for (qsizetype k = 0; k < states.size() && k < 16; ++k) {
            QString text, word;
            if (formulas.EncodeArgument(name + QLatin1Char('.') + states[k].denotation, text))
                formulas.DecodeArgument(text, word);
        }
    }
}

} // namespace fuzz
