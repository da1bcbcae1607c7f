// Keys, column types and procedure parameters from the ODBC catalogue functions, kept per name.
#include "OdbcCatalogue.h"

#include <algorithm>
#include <set>

#include "OdbcDialects.h"
#include "OdbcSession.h"

namespace LumoBusiness63::Odbc {

namespace {

// Letters, digits and underscore, so a name such as sp_rename reads as one word.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The column names of catalogue results, which drivers of ODBC 2 and 3 name differently.
void RenameColumns(QueryResult& r, std::initializer_list<const char*> names, std::size_t keep) {
    std::size_t i = 0;
    for (const char* name : names) {
        if (i < r.fields.size()) r.fields[i].name = name;
        ++i;
    }
    if (r.fields.size() > keep) {
        r.fields.resize(keep);
        for (auto& row : r.rows) row.resize(keep);
    }
}

// Reads every row of the statement's result, with as many columns as the result reports.
QueryResult ReadAll(const Session& session, SQLHSTMT stmt) {
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    return session.Reader().Rows(stmt, count);
}

}  // namespace

// Scans the lowercased text word by word, without regard to quotes or comments, for words that can
// change tables or run procedures. into counts unless insert came just before it. So "insert into
// t values (1)" gives false, while "select * into t2 from t" gives true.
bool Catalogue::MayChangeSchema(const std::string& batch) {
    const std::string lower = ToLowerAscii(batch);
    std::string previous;
    for (std::size_t i = 0; i < lower.size();) {
        if (!IsWordChar(lower[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < lower.size() && IsWordChar(lower[j])) ++j;
        const std::string word = lower.substr(i, j - i);
        if (word == "create" || word == "drop" || word == "alter" || word == "exec" ||
            word == "execute" || word == "p_droptable" || word == "p_altersizecol" ||
            word == "sp_rename" || (word == "into" && previous != "insert"))
            return true;
        previous = word;
        i = j;
    }
    return false;
}

// Empties all three caches, so the next lookup of any name asks the driver again.
void Catalogue::Forget() {
    keys_.clear();
    columns_.clear();
    procedures_.clear();
}

// Catalogue functions take _ and % as wildcards in pattern arguments, so each is prefixed with the
// driver's escape to match only itself. With no escape the name goes unchanged.
std::string Catalogue::Pattern(const std::string& name) const {
    const std::string& escape = session_.PatternEscape();
    std::string out;
    for (char c : name) {
        if ((c == '_' || c == '%') && !escape.empty()) out += escape;
        out += c;
    }
    return out;
}

// Null arguments place no limit, so every table is listed. Base tables are cleared, so no field of
// this result names a table to write to. The first four columns take fixed names, and any others
// are dropped.
QueryResult Catalogue::Tables() {
    Handle stmt = session_.NewStatement();
    const SQLRETURN rc = SQLTablesW(stmt.Get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    session_.Check(rc, SQL_HANDLE_STMT, stmt.Get(), "(listing the tables)");
    QueryResult r = ReadAll(session_, stmt.Get());
    for (FieldDef& f : r.fields) f.baseTable.clear();
    RenameColumns(r, {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"}, 4);
    return r;
}

// Cached by lowercased name; a failed lookup is cached as an empty list. This argument is a plain
// name, not a pattern, so it is not escaped. Row entries 3 and 4 are the column name and its place
// in the key. Sorting the pairs orders the names by that place, whatever order the driver returned
// them in.
const std::vector<std::string>& Catalogue::PrimaryKey(const std::string& table) {
    const std::string key = ToLowerAscii(table);
    if (auto it = keys_.find(key); it != keys_.end()) return it->second;
    std::vector<std::pair<std::int64_t, std::string>> found;
    try {
        Handle stmt = session_.NewStatement();
        std::vector<SQLWCHAR> name = Wide(table);
        const SQLRETURN rc =
            SQLPrimaryKeysW(stmt.Get(), nullptr, 0, nullptr, 0, name.data(), SQL_NTS);
        if (Succeeded(rc))
            for (const auto& row : ReadAll(session_, stmt.Get()).rows)
                if (row.size() >= 5) found.emplace_back(row[4].Whole(), row[3].Text());
    } catch (const LumoError&) {
        // No key known: rows are then found by all their values.
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [sequence, column] : found) names.push_back(column);
    return keys_[key] = std::move(names);
}

// Looks up each distinct base table's key once. Every field of that table gets keyColumn set when
// its base column is in the key, and cleared otherwise.
void Catalogue::MarkKeys(QueryResult& r) {
    std::set<std::string> done;
    for (const FieldDef& f : r.fields) {
        if (f.baseTable.empty() || !done.insert(ToLowerAscii(f.baseTable)).second) continue;
        const std::vector<std::string>& key = PrimaryKey(f.baseTable);
        for (FieldDef& g : r.fields)
            if (EqualsNoCase(g.baseTable, f.baseTable))
                g.keyColumn = std::any_of(key.begin(), key.end(), [&](const std::string& k) {
                    return EqualsNoCase(k, g.baseColumn);
                });
    }
}

// Maps each lowercased column name to the SQL type and size in row entries 4 and 6, with a
// negative size counted as 0. The table name is escaped, since this argument is a pattern. As with
// PrimaryKey, a failure is cached as an empty map.
const ColumnTypes& Catalogue::ColumnsOf(const std::string& table) {
    const std::string key = ToLowerAscii(table);
    if (auto it = columns_.find(key); it != columns_.end()) return it->second;
    ColumnTypes found;
    try {
        Handle stmt = session_.NewStatement();
        std::vector<SQLWCHAR> name = Wide(Pattern(table));
        if (Succeeded(
                SQLColumnsW(stmt.Get(), nullptr, 0, nullptr, 0, name.data(), SQL_NTS, nullptr, 0)))
            for (const auto& row : ReadAll(session_, stmt.Get()).rows)
                if (row.size() >= 7)
                    found[ToLowerAscii(row[3].Text())] = {
                        static_cast<SQLSMALLINT>(row[4].Whole()),
                        static_cast<SQLULEN>(std::max<std::int64_t>(row[6].Whole(), 0))};
    } catch (const LumoError&) {
        // Without column types, NULL goes as text and every column is compared.
    }
    return columns_[key] = std::move(found);
}

// Splits a dotted name: the schema is the segment just before the name, so db.dbo.p looks up p in
// dbo. One pair of brackets is stripped from each part. Unlike the other lookups, a failing call
// throws through Check and nothing is cached. A dialect without procedures caches an empty list.
const std::vector<ProcedureParameter>& Catalogue::Procedure(const std::string& name) {
    const std::string key = ToLowerAscii(TrimBlanks(name));
    if (auto it = procedures_.find(key); it != procedures_.end()) return it->second;
    std::vector<ProcedureParameter> found;
    if (session_.GetDialect().HasProcedures()) {
        std::string schema, plain = TrimBlanks(name);
        if (auto dot = plain.rfind('.'); dot != std::string::npos) {
            schema = plain.substr(0, dot);
            plain = plain.substr(dot + 1);
            if (auto dot2 = schema.rfind('.'); dot2 != std::string::npos)
                schema = schema.substr(dot2 + 1);
        }
        auto unbracket = [](std::string s) {
            if (s.size() > 1 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
            return s;
        };
        schema = unbracket(schema);
        plain = unbracket(plain);
        Handle stmt = session_.NewStatement();
        std::vector<SQLWCHAR> wideSchema = Wide(Pattern(schema));
        std::vector<SQLWCHAR> wideName = Wide(Pattern(plain));
        const SQLRETURN rc = SQLProcedureColumnsW(
            stmt.Get(), nullptr, 0, schema.empty() ? nullptr : wideSchema.data(),
            schema.empty() ? 0 : SQL_NTS, wideName.data(), SQL_NTS, nullptr, 0);
        session_.Check(rc, SQL_HANDLE_STMT, stmt.Get(), "(describing the procedure " + name + ")");
        for (const auto& row : ReadAll(session_, stmt.Get()).rows) {
            if (row.size() < 10) continue;
            ProcedureParameter p;
            // Row entry 4 is the kind of column, 5 the SQL type, 6 the type name, 7 the size and 9
            // the decimal digits.
            switch (row[4].Whole()) {
                case SQL_PARAM_INPUT:
                    p.parameter.direction = ParameterDirection::Input;
                    break;
                case SQL_PARAM_INPUT_OUTPUT:
                    p.parameter.direction = ParameterDirection::InputOutput;
                    break;
                case SQL_PARAM_OUTPUT:
                    p.parameter.direction = ParameterDirection::Output;
                    break;
                case SQL_RETURN_VALUE:
                    p.parameter.direction = ParameterDirection::ReturnValue;
                    break;
                default:
                    continue;  // result columns
            }
            p.parameter.name = row[3].Text();
            if (p.parameter.direction == ParameterDirection::ReturnValue &&
                p.parameter.name.empty())
                p.parameter.name = "@RETURN_VALUE";
            p.sqlType = static_cast<SQLSMALLINT>(row[5].Whole());
            p.size = static_cast<SQLULEN>(std::max<std::int64_t>(row[7].Whole(), 0));
            p.digits = static_cast<SQLSMALLINT>(row[9].Whole());
            FieldDef f;
            // MapSqlType fills a FieldDef from the catalogue type; only its type and defined size
            // are kept for the parameter.
            MapSqlType(f, p.sqlType, p.size, p.digits, row[6].Text());
            p.parameter.type = f.type;
            p.parameter.size = f.definedSize;
            found.push_back(std::move(p));
        }
    }
    return procedures_[key] = std::move(found);
}

}  // namespace LumoBusiness63::Odbc
