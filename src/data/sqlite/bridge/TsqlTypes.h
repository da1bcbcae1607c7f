#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace LumoBusiness63 {
class SqliteConnection;
}

namespace LumoBusiness63::Tsql {

//! What a value is, as far as the dialect's rules on + and comparison need to know.
enum class TypeClass { Unknown, Null, Text, Integer, Decimal, Money, Float, DateTime, Bit, Binary };

//! The SQL Server type of a column or expression, where it can be known before running.
struct SqlType {
    TypeClass cls = TypeClass::Unknown;
    std::string decl;  //!< declared form ("varchar(20)", "int"); "" when not known
    int length = 0;    //!< characters of a text type; -1 for max; 0 when not known

    bool IsText() const { return cls == TypeClass::Text; }
    bool IsNumeric() const;
    bool IsKnown() const { return cls != TypeClass::Unknown && cls != TypeClass::Null; }

    //! From a declared column type as SQLite keeps it.
    static SqlType FromDeclared(std::string_view declared);
    static SqlType Of(TypeClass cls);
    static SqlType Text(int length);
    //! The declared form a new column of this type gets ("" when unknown).
    std::string Declaration() const;
};

//! The type a numeric operation between the two gives (SQL Server's type precedence).
SqlType Dominant(const SqlType& a, const SqlType& b);

struct ColumnInfo {
    std::string name;
    SqlType type;
    bool identity = false;  //!< the table's IDENTITY column
};

struct TableInfo {
    bool exists = false;
    std::vector<ColumnInfo> columns;
    const ColumnInfo* Find(std::string_view name) const;
};

//! Column types of tables and views, read from the database and kept until Clear.
class SchemaCatalog {
  public:
    //! Reads the (name, declared type) pairs of a table's columns; none when it does not exist.
    //! The declared type of an IDENTITY column ends with IdentityMark.
    using ColumnReader = std::function<std::vector<std::pair<std::string, std::string>>(
        const std::string& schema, const std::string& table)>;

    static constexpr std::string_view IdentityMark = " IDENTITY";

    explicit SchemaCatalog(SqliteConnection& connection);
    //! For a database that another API reaches (SQLite through ODBC).
    explicit SchemaCatalog(ColumnReader reader) : reader_(std::move(reader)) {}
    //! schema: "" for the usual search (temporary tables first), or "main", "temp", "msdb".
    const TableInfo& Table(const std::string& schema, const std::string& name);
    void Clear() { tables_.clear(); }

    //! A table that a statement compiled before it runs creates: later statements of the same
    //! compilation see its columns. Declarations last until the outermost compilation ends.
    void Declare(const std::string& schema, const std::string& name, TableInfo info);
    void BeginCompilation() { ++compilations_; }
    void EndCompilation();

  private:
    ColumnReader reader_;
    std::unordered_map<std::string, TableInfo> tables_;
    std::vector<std::string> declared_;
    int compilations_ = 0;
};

}  // namespace LumoBusiness63::Tsql
