// osql: runs a script against a business database, batch by batch.
//   osql -S server -d database (-U user [-P password] | -E) -i file [-o file] [-b]
// On the embedded engine the server is the folder that holds <database>.db. Over ODBC the server
// is a full ODBC connection string (with "="), a data source name, or a SQL Server's name (see
// Osql::ConnectionString). Without -P the password comes from the environment variable
// OSQLPASSWORD; it is never printed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/odbc/OdbcConnection.h"
#include "LumoBusiness63/services/CodePage.h"
#include "OsqlScript.h"

using namespace LumoBusiness63;

namespace {

std::size_t Width(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width > Width(text) ? width - Width(text) : 0, ' ');
}

void PrintRows(const QueryResult& result, std::ostream& out) {
    const std::size_t columns = result.fields.size();
    std::vector<std::size_t> widths;
    for (const FieldDef& f : result.fields)
        widths.push_back(std::max<std::size_t>(Width(f.name), 4));
    std::vector<std::vector<std::string>> rows;
    rows.reserve(result.rows.size());
    for (const auto& values : result.rows) {
        std::vector<std::string> row;
        row.reserve(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            row.push_back(values[c].IsNull() ? "NULL" : values[c].Text());
            widths[c] = std::min<std::size_t>(256, std::max(widths[c], Width(row.back())));
        }
        rows.push_back(std::move(row));
    }
    std::string header, rule;
    for (std::size_t c = 0; c < columns; ++c) {
        header += (c ? " " : "") + Padded(result.fields[c].name, widths[c]);
        rule += (c ? " " : "") + std::string(widths[c], '-');
    }
    out << " " << header << "\n " << rule << "\n";
    std::string line;
    for (const auto& row : rows) {
        line.clear();
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) line += ' ';
            line += row[c];
            line.append(widths[c] > Width(row[c]) ? widths[c] - Width(row[c]) : 0, ' ');
        }
        out << " " << line << "\n";
    }
    out << "\n(" << rows.size() << (rows.size() == 1 ? " row" : " rows") << " affected)\n";
}

// Every result set of the batch in turn; a batch without one reports the rows it changed.
bool RunBatch(Connection& db, const std::string& batch, const std::string& server,
              std::ostream& out) {
    try {
        const QueryResult result = db.Driver().Execute(batch);
        if (result.hasRows) {
            PrintRows(result, out);
            for (const QueryResult& next : result.following) {
                out << "\n";
                PrintRows(next, out);
            }
        } else if (result.recordsAffected >= 0) {
            const std::int64_t affected = result.recordsAffected;
            out << "(" << affected << (affected == 1 ? " row" : " rows") << " affected)\n";
        }
        return true;
    } catch (const LumoError& e) {
        out << "Msg " << e.Number() << ", Level 16, State 1, Server " << server << ", Line 1\n"
            << e.Description() << "\n";
        return false;
    }
}

bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = c < 0x80           ? 1
                                   : (c >> 5) == 0x6  ? 2
                                   : (c >> 4) == 0xE  ? 3
                                   : (c >> 3) == 0x1E ? 4
                                                      : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// The script as text: UTF-16LE or UTF-8 after a byte-order mark, UTF-8 when the bytes are valid
// UTF-8, else the ANSI code page that the library writes scripts in (SaveFile).
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot open the script file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    if (bytes.rfind("\xFF\xFE", 0) == 0) return FromUtf16Le(std::string_view(bytes).substr(2));
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
    return IsUtf8(bytes) ? bytes : FromCodePage(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    Osql::Options options;
    std::string script;
    try {
        options = Osql::ParseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                     std::getenv("OSQLPASSWORD"));
        script = ReadFile(options.inputFile);
    } catch (const std::invalid_argument& e) {
        std::cerr << "osql: " << e.what() << "\n"
                  << "usage: osql -S server -d database (-U user [-P password] | -E) -i file [-o "
                     "file] [-b]\n";
        return 2;
    }
    std::ofstream file;
    if (!options.outputFile.empty())
        file.open(options.outputFile, std::ios::binary | std::ios::trunc);
    std::ostream& out = options.outputFile.empty() ? std::cout : file;
    std::shared_ptr<Connection> db;
    try {
        db = Connection::Open(Osql::ConnectionString(options, &OdbcConnection::IsDataSource));
    } catch (const LumoError& e) {
        out << "Msg " << e.Number() << ", Level 16, State 1\n" << e.Description() << "\n";
        return 1;
    }
    bool failed = false;
    for (const std::string& batch : Osql::SplitBatches(script)) {
        if (!RunBatch(*db, batch, Osql::ShownServer(options.server), out)) {
            failed = true;
            if (options.stopOnError) break;
        }
    }
    out.flush();
    return failed ? 1 : 0;
}
