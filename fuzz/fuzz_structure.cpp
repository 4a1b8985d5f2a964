// The structure file of a branch ("structure.ini") over any bytes, loaded against the node files
// of a saved branch; what loads is saved again.

#include "ModelSetup.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::startApplication();
    const fuzz::SavedBranch& saved = fuzz::savedBranch();
    fuzz::addSeed(*argc, *argv, QStringLiteral("structure.ini"), saved.structure);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = fuzz::restoreBranch();
    fuzz::writeFile(folder + QStringLiteral("structure.ini"), fuzz::bytes(data, size));
    auto network = std::make_unique<nodiplan::TNetwork>();
    QString error;
    network->LoadController(fuzz::savedBranch().folderName, &error);
    if (network->Count() > 0)
        network->SaveStructure(0, &error);
    network.reset();
    return 0;
}
