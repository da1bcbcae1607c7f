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

void PrintRows(Recordset& rs, std::ostream& out) {
    std::vector<std::size_t> widths;
    for (int c = 0; c < rs.FieldCount(); ++c) widths.push_back(std::max<std::size_t>(Width(rs.FieldDefinition(c).name), 4));
    std::vector<std::vector<std::string>> rows;
    for (; !rs.Eof(); rs.MoveNext()) {
        std::vector<std::string> row;
        for (int c = 0; c < rs.FieldCount(); ++c) {
            row.push_back(rs.GetValue(c).IsNull() ? "NULL" : rs.GetValue(c).Text());
            widths[static_cast<std::size_t>(c)] = std::min<std::size_t>(256, std::max(widths[static_cast<std::size_t>(c)], Width(row.back())));
        }
        rows.push_back(std::move(row));
    }
    std::string header, rule;
    for (int c = 0; c < rs.FieldCount(); ++c) {
        header += (c ? " " : "") + Padded(rs.FieldDefinition(c).name, widths[static_cast<std::size_t>(c)]);
        rule += (c ? " " : "") + std::string(widths[static_cast<std::size_t>(c)], '-');
    }
    out << " " << header << "\n " << rule << "\n";
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) line += (c ? " " : "") + Padded(row[c], widths[c]);
        out << " " << line << "\n";
    }
    out << "\n(" << rows.size() << (rows.size() == 1 ? " row" : " rows") << " affected)\n";
}

bool RunBatch(Connection& db, const std::string& batch, const std::string& server, std::ostream& out) {
    try {
        std::int64_t affected = -1;
        auto rs = db.Execute(batch, &affected);
        if (rs->IsOpen()) PrintRows(*rs, out);
        else if (affected >= 0) out << "(" << affected << (affected == 1 ? " row" : " rows") << " affected)\n";
        return true;
    } catch (const LumoError& e) {
        out << "Msg " << e.Number() << ", Level 16, State 1, Server " << server << ", Line 1\n"
            << e.Description() << "\n";
        return false;
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot open the script file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    Osql::Options options;
    std::string script;
    try {
        options = Osql::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), std::getenv("OSQLPASSWORD"));
        script = ReadFile(options.inputFile);
    } catch (const std::invalid_argument& e) {
        std::cerr << "osql: " << e.what() << "\n"
                  << "usage: osql -S server -d database (-U user [-P password] | -E) -i file [-o file] [-b]\n";
        return 2;
    }
    std::ofstream file;
    if (!options.outputFile.empty()) file.open(options.outputFile, std::ios::binary | std::ios::trunc);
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
