/*
 * Turns an osql command line and script into what the tool runs. ParseOptions checks the arguments
 * and fills Options. SplitBatches cuts the script text at lone GO lines. ConnectionString picks a
 * provider string from the -S value and adds database and login from the options where they are
 * needed. ShownServer gives the form of -S that messages print, with connection-string passwords
 * masked. The functions keep no shared state.
 */
#include "OsqlScript.h"

#include <filesystem>
#include <stdexcept>

#include "LumoBusiness63/data/Driver.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63::Osql {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A line that holds GO alone (blanks around it allowed, any case) ends a batch, as osql reads
// scripts; GO anywhere else, even as the last word of a line, is part of the batch.
bool IsGo(std::string_view line) {
    line = Trimmed(line);
    // The size check comes before the case-insensitive compare, so "GOTO" or "GO;" stays part of
    // the batch.
    return line.size() == 2 && EqualsNoCase(line, "GO");
}

void Flush(std::string& batch, std::vector<std::string>& batches) {
    // A batch of only blanks, such as the text between two adjacent GO lines, is dropped; the
    // buffer is cleared either way.
    if (!Trimmed(batch).empty()) batches.push_back(batch);
    batch.clear();
}

}  // namespace

std::vector<std::string> SplitBatches(const std::string& script) {
    std::vector<std::string> batches;
    std::string batch;
    std::size_t start = 0;
    // The test uses <= so that the text after the last newline is also read. For "SELECT 1\nGO\n"
    // the lines read are "SELECT 1", then "GO", which flushes the batch, then "" at start 12,
    // which adds "\n" that the final Flush drops as blank.
    while (start <= script.size()) {
        const std::size_t end = script.find('\n', start);
        const bool last = end == std::string::npos;
        std::string_view line(script.data() + start, (last ? script.size() : end) - start);
        // Strips the CR of a CRLF ending, so batch text holds LF endings only.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (IsGo(line)) {
            Flush(batch, batches);
        } else {
            batch.append(line);
            // Every kept line gets '\n', including the last line even when the file has no final
            // newline.
            batch += '\n';
        }
        if (last) break;
        start = end + 1;
    }
    Flush(batch, batches);
    return batches;
}

Options ParseOptions(const std::vector<std::string>& args, const char* passwordFromEnvironment) {
    Options o;
    bool passwordGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A flag may start with '-' or '/', so "/S" works like "-S". Only the second character is
        // read as the flag.
        if (a.size() < 2 || (a[0] != '-' && a[0] != '/'))
            throw std::invalid_argument("unexpected argument '" + a + "'");
        const char flag = a[1];
        if (flag == 'E') {
            o.trusted = true;
            continue;
        }
        if (flag == 'b') {
            o.stopOnError = true;
            continue;
        }
        // The value is either attached, as in "-Sname", or the next argument, as in "-S name".
        // That next argument is taken as it is, even when it starts with '-'.
        std::string value = a.substr(2);
        if (value.empty()) {
            if (i + 1 >= args.size())
                throw std::invalid_argument(std::string("option -") + flag + " needs a value");
            value = args[++i];
        }
        switch (flag) {
            case 'S':
                o.server = value;
                break;
            case 'd':
                o.database = value;
                break;
            case 'U':
                o.user = value;
                break;
            case 'P':
                o.password = value;
                passwordGiven = true;
                break;
            case 'i':
                o.inputFile = value;
                break;
            case 'o':
                o.outputFile = value;
                break;
            default:
                throw std::invalid_argument(std::string("unknown option -") + flag);
        }
    }
    // Giving -P, even with an empty value, keeps OSQLPASSWORD from being used.
    if (!passwordGiven && passwordFromEnvironment) o.password = passwordFromEnvironment;
    if (o.server.empty()) throw std::invalid_argument("the server (-S) is missing");
    if (o.inputFile.empty()) throw std::invalid_argument("the script file (-i) is missing");
    // -E needs no -U. When both are given, the trusted connection wins in ConnectionString.
    if (!o.trusted && o.user.empty())
        throw std::invalid_argument("give a login (-U) or a trusted connection (-E)");
    return o;
}

namespace {

// Wraps the value in braces and doubles each '}', so a ';' or '=' inside it cannot start a new
// key. For example, "a}b" becomes "{a}}b}".
std::string Braced(const std::string& value) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

// An ODBC string with the options' database and login where it names none of its own.
std::string WithLogin(std::string odbc, const Options& o) {
    // The parts are parsed before add() appends anything, so Has sees only the keys the caller
    // wrote.
    const ConnectionStringParts parts(odbc);
    auto add = [&](const std::string& key, const std::string& value) {
        // Adds ';' only where one is missing. For example, "DSN=x" plus a database gives
        // "DSN=x;Database={db}".
        if (!odbc.empty() && odbc.back() != ';') odbc += ';';
        odbc += key + "=" + value;
    };
    if (!o.database.empty() && !parts.Has("Database")) add("Database", Braced(o.database));
    // A trusted connection returns before UID and PWD are added, so no password is put into the
    // string.
    if (o.trusted) {
        if (!parts.Has("Trusted_Connection")) add("Trusted_Connection", "Yes");
        return odbc;
    }
    if (!o.user.empty() && !parts.Has("UID")) add("UID", Braced(o.user));
    // PWD is added even when the password is empty, as "PWD={}".
    if (!parts.Has("PWD")) add("PWD", Braced(o.password));
    return odbc;
}

}  // namespace

std::string ConnectionString(const Options& o,
                             const std::function<bool(const std::string&)>& isDataSource) {
    // Any '=' is taken to mean a full connection string. This test runs before the folder test, so
    // a path that holds '=' goes to ODBC.
    if (o.server.find('=') != std::string::npos) return WithLogin(o.server, o);
    const std::string database = o.database.empty() ? std::string("master") : o.database;
    // A name with '/' counts as a folder even when no such folder exists. It then raises an error
    // instead of being tried as a data source or server name.
    if (std::filesystem::is_directory(o.server) || o.server.find('/') != std::string::npos) {
        if (!std::filesystem::is_directory(o.server))
            throw LumoError(ErrorNumber::DatabaseError,
                            "The server " + o.server + " does not exist (no such folder).");
        return "Provider=SQLite;Data Source=" + o.server + ";Initial Catalog=" + database;
    }
    // With an empty isDataSource, no name is ever treated as a data source.
    if (isDataSource && isDataSource(o.server)) return WithLogin("DSN=" + o.server, o);
    const std::string login = o.trusted ? ";Integrated Security=SSPI"
                                        : ";User ID=" + o.user + ";Password=" + Braced(o.password);
    return "Provider=SQLOLEDB;Data Source=" + o.server + ";Initial Catalog=" + database + login;
}

std::string ShownServer(const std::string& server) {
    // Only text with '=' is masked; folder and server names are shown as given.
    return server.find('=') == std::string::npos ? server : ConnectionStringParts::Masked(server);
}

}  // namespace LumoBusiness63::Osql
