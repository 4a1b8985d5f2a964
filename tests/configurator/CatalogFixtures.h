#pragma once

// Argument catalogues for the configurator's tests: the Jet files of tests/data/argdb, and SQLite
// catalogues built by the tests for the variants the fixtures do not hold.

#include "CatalogDb.h"
#include "FormulaCatalogue.h"
#include "untDatabase.h"
#include "untProcessCtrl.h"

#include <QString>
#include <memory>

using namespace nodiconf;

namespace catalogfixtures {

// A Jet catalogue of tests/data/argdb ("argdef-basic.mdb", ...).
QString jet(const QString& name);

// The rows of argdef-basic.mdb as SQL statements; with permission, the Permission and Sorting
// columns of argdef-permission.mdb.
QString basicSql(bool permission = false);

// Writes a SQLite database made by the statements; false (with a test failure) on an error.
bool writeSqlite(const QString& path, const QString& sql);

// A catalogue opened for lookups, with the run mode it runs in and the exit code it sets.
struct OpenCatalogue
{
    explicit OpenCatalogue(const QString& path, quint8 runMode = TProcessCtrl::rmInteractive);

    TProcessCtrl ctrl;
    int& exitCode = ctrl.ExitCode;
    CatalogDb db;
    std::unique_ptr<TDataBase> access;
    std::unique_ptr<FormulaCatalogue> lookups;
    bool connected = false;
};

} // namespace catalogfixtures
