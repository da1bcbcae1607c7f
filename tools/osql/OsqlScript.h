#pragma once

#include <functional>
#include <string>
#include <vector>

namespace LumoBusiness63::Osql {

//! The batches of a script: split at every line that holds "GO" alone (blanks around it
//! allowed, any case). Batches with nothing but blanks are left out.
std::vector<std::string> SplitBatches(const std::string& script);

//! Command-line options of the tool.
struct Options {
    std::string server;
    std::string database;
    std::string user;
    std::string password;  //!< never printed
    bool trusted = false;
    std::string inputFile;
    std::string outputFile;
    bool stopOnError = false;
};

//! The connection string for the server of -S:
//! - a folder (or any name with "/") holding <database>.db, on the embedded engine;
//! - a text with "=", a full ODBC connection string ("Driver={FreeTDS};Server=...");
//! - the name of a data source that the driver manager knows (isDataSource), as "DSN=name";
//! - any other name, a SQL Server reached through the installed SQL Server ODBC driver.
//! Database, login (or trusted connection) and password are added where an ODBC string does
//! not name them. Throws LumoError when a folder does not exist.
std::string ConnectionString(const Options& options,
                             const std::function<bool(const std::string&)>& isDataSource);

//! The server as messages show it: an ODBC string with its passwords masked.
std::string ShownServer(const std::string& server);

//! Reads argv; throws std::invalid_argument with a message for the user on bad options.
//! passwordFromEnvironment: OSQLPASSWORD, used when -P is not given.
Options ParseOptions(const std::vector<std::string>& args, const char* passwordFromEnvironment);

}  // namespace LumoBusiness63::Osql
