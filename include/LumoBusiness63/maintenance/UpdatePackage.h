#pragma once

#include <string>
#include <vector>

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! One table of a database file as read whole: column names in table order and the rows.
struct PackageTable {
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;
    //! The column's position (names without regard to case), -1 when absent.
    int Column(const std::string& name) const;
};

//! Reads a table of an Access database file (Jet 3 or 4) through libmdb: whole numbers and
//! Booleans as integers, dates as dates, everything else as UTF-8 text. Throws LumoError
//! (0x80004005) when the file cannot be opened or has no such table.
PackageTable ReadAccessTable(const std::string& path, const std::string& table);

//! True when the file starts with SQLite's header.
bool IsSqliteFile(const std::string& path);

//! One row of the package's table UpDateScript.
struct PackageScript {
    int updateID = 0;
    std::string remark;
    std::string sqlScript;
};

//! The scripts of the upgrade package "UpdateDB.MDB" numbered above the level, in ascending
//! order: an Access file is read with libmdb, an SQLite file (recognised by its header) with
//! the package query "SELECT * FROM UpDateScript WHERE UpDateID> level ORDER BY UpDateID",
//! read-only. Throws LumoError when the file cannot be read or lacks the table or its fields.
std::vector<PackageScript> ReadPendingScripts(const std::string& packagePath, int level);

}  // namespace LumoBusiness63
