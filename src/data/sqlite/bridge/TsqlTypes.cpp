/*
 * Classifies SQL Server type declarations into TypeClass values, ranks them to pick the result
 * type of a numeric operation, and caches the column layouts of SQLite tables. FromDeclared
 * lowercases and trims a declaration, splits off the parenthesised length and maps the base name
 * through ordered substring tests, while Of and Text build canonical declarations.
 * SchemaCatalog::Table looks up a lowercased "schema.name" key and, on a miss, calls the reader,
 * strips IdentityMark from identity columns and stores the result, including a table that does not
 * exist. Declared tables last only until the outermost EndCompilation, so each BeginCompilation
 * must be paired with an EndCompilation.
 */
#include "TsqlTypes.h"

#include <cstdlib>

#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

namespace LumoBusiness63::Tsql {

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Higher rank wins in Dominant. Rank 0 marks classes outside numeric precedence, and IsNumeric
// treats any positive rank except DateTime as numeric, so Bit counts as numeric.
int Rank(TypeClass cls) {
    switch (cls) {
        case TypeClass::DateTime:
            return 6;
        case TypeClass::Float:
            return 5;
        case TypeClass::Decimal:
            return 4;
        case TypeClass::Money:
            return 3;
        case TypeClass::Integer:
            return 2;
        case TypeClass::Bit:
            return 1;
        case TypeClass::Unknown:
        case TypeClass::Null:
        case TypeClass::Text:
        case TypeClass::Binary:
            return 0;
    }
    return 0;
}

// The tests run in order and the first match wins: "nvarchar" is Text through "char", "bigint" is
// Integer, "smallmoney" is Money and "datetime2" is DateTime. A name that matches no test is
// Unknown.
TypeClass ClassOf(const std::string& base) {
    if (Contains(base, "char") || Contains(base, "text") || Contains(base, "clob") ||
        base == "sysname" || base == "xml")
        return TypeClass::Text;
    if (Contains(base, "int")) return TypeClass::Integer;
    if (Contains(base, "money")) return TypeClass::Money;
    if (base == "decimal" || base == "numeric") return TypeClass::Decimal;
    if (base == "float" || base == "real" || base == "double") return TypeClass::Float;
    if (Contains(base, "date") || Contains(base, "time")) return TypeClass::DateTime;
    if (base == "bit" || base == "bool" || base == "boolean") return TypeClass::Bit;
    if (Contains(base, "binary") || base == "image" || base == "blob" || base == "uniqueidentifier")
        return TypeClass::Binary;
    return TypeClass::Unknown;
}

}  // namespace

bool SqlType::IsNumeric() const {
    return Rank(cls) > 0 && cls != TypeClass::DateTime;
}

// For "NVARCHAR(50)": d is "nvarchar(50)", base is "nvarchar" and args is "50)". atoi stops at ')'
// and gives 50. "varchar(max)" gives -1.
SqlType SqlType::FromDeclared(std::string_view declared) {
    SqlType t;
    std::string d = ToLowerAscii(TrimBlanks(declared));
    // An empty or blank declaration yields Unknown with an empty decl and length 0.
    if (d.empty()) return t;
    std::string base = d;
    if (auto open = d.find('('); open != std::string::npos) {
        base = TrimBlanks(d.substr(0, open));
        const std::string args = d.substr(open + 1);
        t.length = args.compare(0, 3, "max") == 0 ? -1 : std::atoi(args.c_str());
    }
    t.cls = ClassOf(base);
    // varchar without a length is varchar(1) in a definition
    if (t.cls == TypeClass::Text && t.length == 0 &&
        (base == "char" || base == "nchar" || base == "varchar" || base == "nvarchar"))
        t.length = 1;
    // Length only means something for text, so "decimal(18,2)" loses the 18 that atoi read.
    if (t.cls != TypeClass::Text) t.length = 0;
    // decl keeps the whole lowercased form, arguments included, so Declaration reproduces
    // "decimal(18,2)".
    t.decl = d;
    return t;
}

// Canonical declarations for a class with no declared form. Unknown and Null keep decl empty, so
// their Declaration is "".
SqlType SqlType::Of(TypeClass cls) {
    SqlType t;
    t.cls = cls;
    switch (cls) {
        case TypeClass::Integer:
            t.decl = "int";
            break;
        case TypeClass::Decimal:
            t.decl = "numeric(38,4)";
            break;
        case TypeClass::Money:
            t.decl = "money";
            break;
        case TypeClass::Float:
            t.decl = "float";
            break;
        case TypeClass::DateTime:
            t.decl = "datetime";
            break;
        case TypeClass::Bit:
            t.decl = "bit";
            break;
        case TypeClass::Binary:
            t.decl = "varbinary(8000)";
            break;
        case TypeClass::Text:
            t.decl = "varchar(8000)";
            // Length matches the declaration, so a Text built here compares like a declared
            // varchar(8000).
            t.length = 8000;
            break;
        case TypeClass::Unknown:
        case TypeClass::Null:
            break;
    }
    return t;
}

// Text(-1) gives "varchar(max)" and Text(20) gives "varchar(20)". Text(0) is declared "varchar(1)"
// while its length stays 0 (not known).
SqlType SqlType::Text(int length) {
    SqlType t;
    t.cls = TypeClass::Text;
    t.length = length;
    t.decl =
        length < 0 ? "varchar(max)" : "varchar(" + std::to_string(length > 0 ? length : 1) + ")";
    return t;
}

// A type built from a class alone has no decl and falls back to the canonical form of that class.
std::string SqlType::Declaration() const {
    if (!decl.empty()) return decl;
    return Of(cls).decl;
}

// If one side is unknown or null, the other side is the result only when it is numeric or
// DateTime. For example, int with NULL gives int, and varchar with NULL gives Unknown.
SqlType Dominant(const SqlType& a, const SqlType& b) {
    if (!a.IsKnown()) return b.IsNumeric() || b.cls == TypeClass::DateTime ? b : SqlType{};
    if (!b.IsKnown()) return a.IsNumeric() || a.cls == TypeClass::DateTime ? a : SqlType{};
    // Two rank-0 types, such as Text and Binary, give a. Equal ranks also keep a. For example, int
    // (2) with money (3) gives money.
    if (Rank(a.cls) == 0 && Rank(b.cls) == 0) return a;
    return Rank(a.cls) >= Rank(b.cls) ? a : b;
}

// Linear, case-insensitive and first match. The pointer points into columns and is only valid
// while the TableInfo is unchanged and still cached.
const ColumnInfo* TableInfo::Find(std::string_view name) const {
    for (const ColumnInfo& c : columns)
        if (EqualsNoCase(c.name, name)) return &c;
    return nullptr;
}

SchemaCatalog::SchemaCatalog(SqliteConnection& connection)
    : reader_([&connection](const std::string& schema, const std::string& name) {
          // The schema that holds the table, temporary tables first as SQLite finds them.
          std::string holder = schema;
          if (holder.empty()) {
              QueryResult found = connection.RunNative(
                  "SELECT schema FROM pragma_table_list(?) ORDER BY schema <> 'temp', schema <> "
                  "'main' LIMIT 1",
                  {Value(name)});
              if (found.rows.empty()) return std::vector<std::pair<std::string, std::string>>{};
              holder = found.rows[0][0].Text();
          }
          // An IDENTITY column is the AUTOINCREMENT row key that CREATE TABLE made of it.
          std::string quoted = "\"";
          // Doubling each '"' makes the schema name a valid quoted identifier for the
          // sqlite_master lookup.
          for (char c : holder) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
          quoted += "\"";
          // ?1 is the table and ?2 the schema. The third column is true only for the column at
          // primary-key position 1 declared INTEGER in a table whose CREATE text contains
          // AUTOINCREMENT.
          QueryResult rows = connection.RunNative(
              "SELECT p.name, p.type, p.pk = 1 AND upper(p.type) = 'INTEGER' AND (SELECT sql "
              "FROM " +
                  quoted +
                  ".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE) LIKE "
                  "'%AUTOINCREMENT%' "
                  "FROM pragma_table_info(?1, ?2) p",
              {Value(name), Value(holder)});
          std::vector<std::pair<std::string, std::string>> columns;
          // The identity flag travels as IdentityMark appended to the declared type, which Table
          // strips again.
          for (const auto& row : rows.rows)
              columns.emplace_back(
                  row[0].Text(),
                  row[1].Text() + (row[2].Number() != 0 ? std::string(IdentityMark) : ""));
          return columns;
      }) {}

// Overwrites any cached entry for the key, marks it existing, and remembers the key so
// EndCompilation can remove it.
void SchemaCatalog::Declare(const std::string& schema, const std::string& name, TableInfo info) {
    const std::string key = ToLowerAscii(schema) + "." + ToLowerAscii(name);
    info.exists = true;
    tables_[key] = std::move(info);
    declared_.push_back(key);
}

void SchemaCatalog::EndCompilation() {
    // Only the end of the outermost compilation clears the declarations. Nested ends just
    // decrement the count.
    if (--compilations_ > 0) return;
    // What runs next reads the tables as they are then.
    for (const std::string& key : declared_) tables_.erase(key);
    declared_.clear();
}

// Misses are cached as well (exists false) until Clear, EndCompilation or Declare replaces them.
// The returned reference lives in the map and is invalidated when its entry is erased.
const TableInfo& SchemaCatalog::Table(const std::string& schema, const std::string& name) {
    const std::string key = ToLowerAscii(schema) + "." + ToLowerAscii(name);
    if (auto it = tables_.find(key); it != tables_.end()) return it->second;
    TableInfo info;
    for (auto& [column, declared] : reader_(schema, name)) {
        // Removes the mark so FromDeclared sees the plain type. For example, "INTEGER IDENTITY"
        // becomes "INTEGER" with identity set.
        const bool identity = declared.ends_with(IdentityMark);
        if (identity) declared.resize(declared.size() - IdentityMark.size());
        info.columns.push_back({column, SqlType::FromDeclared(declared), identity});
    }
    // A table is taken to exist exactly when the reader returned at least one column.
    info.exists = !info.columns.empty();
    return tables_.emplace(key, std::move(info)).first->second;
}

}  // namespace LumoBusiness63::Tsql
