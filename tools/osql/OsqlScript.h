#pragma once

#include <string>
#include <vector>

namespace LumoBusiness63::Osql {

//! The batches of a script: split where "GO" (any case) stands as a word of its own at the end
//! of a line, and at every "*GO*" marker. Batches with nothing but blanks are left out.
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

//! Reads argv; throws std::invalid_argument with a message for the user on bad options.
//! passwordFromEnvironment: OSQLPASSWORD, used when -P is not given.
Options ParseOptions(const std::vector<std::string>& args, const char* passwordFromEnvironment);

}  // namespace LumoBusiness63::Osql
