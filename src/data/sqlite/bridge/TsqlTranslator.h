#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Field.h"
#include "TsqlAst.h"
#include "TsqlLexer.h"
#include "TsqlTypes.h"

namespace LumoBusiness63::Tsql {

//! Where the value of one SQLite parameter comes from when the statement runs.
struct ParamSource {
    enum class Kind : std::uint8_t { Literal, Variable };
    Kind kind = Kind::Literal;
    int slot = -1;         //!< Literal: slot of the batch's literals
    std::string variable;  //!< Variable: "@x" or "@@error"
};

//! What the runner remembers about the prepared statement of a BoundSql between runs.
struct StatementMemo {
    const void* statement = nullptr;
    int runs = -1;
    int reprepares = -1;
    std::vector<FieldDef> fields;
};

//! One SQLite statement with its parameters ?1..?n.
struct BoundSql {
    std::string sql;
    mutable StatementMemo memo;
    std::vector<ParamSource> params;
    //! Static types of result columns by name, for columns SQLite cannot type itself.
    std::map<std::string, SqlType> columnTypes;
};

//! What translation needs to know about the connection and the batch.
struct TranslationContext {
    const LexResult& lex;
    SchemaCatalog& schema;
    std::vector<char>& embedded;  //!< per literal slot: its value is written into SQL text
    std::string catalog;          //!< the connection's database name
    std::string msdbSchema;       //!< SQLite schema of msdb ("msdb", or "main" inside msdb)
    std::string msdbProblem;      //!< why msdb cannot be reached ("" when it can)
    std::map<std::string, SqlType> variables;  //!< declared variables ("@x") and their types
    const Stmt* statement = nullptr;           //!< for messages
};

//! Turns statements of the business dialect into SQLite's dialect. Throws LumoError quoting
//! the statement for forms it does not know.
class Translator {
  public:
    explicit Translator(TranslationContext& context) : ctx_(context) {}

    //! A query; assignments (SELECT @x = ...) give their expressions as unnamed columns.
    BoundSql Query(const Select& select);
    //! The query of SELECT ... INTO; an IDENTITY column becomes NULL under its name.
    BoundSql QueryForInto(const Select& select, std::string& identityName, TypeName& identityType,
                          long long& seed, long long& increment);
    //! SELECT CASE WHEN condition THEN 1 ELSE 0 END
    BoundSql Condition(const Expr& condition);
    //! SELECT value
    BoundSql Scalar(const Expr& value);
    BoundSql Insert(const InsertStmt& insert);
    BoundSql Update(const UpdateStmt& update);
    BoundSql Delete(const DeleteStmt& del);
    std::vector<std::string> CreateTable(const CreateTableStmt& create);
    std::string CreateView(const CreateViewStmt& create);
    std::string CreateIndex(const CreateIndexStmt& create);
    std::vector<std::string> AlterAdd(const AlterAddStmt& alter);
    std::vector<std::string> AlterDropColumn(const AlterDropColumnStmt& alter);
    std::vector<std::string> Drop(const DropStmt& drop);

    //! The SQLite name of a table: schema prefix where needed, quoted name.
    std::string TableName(const ObjectName& name);
    //! "" (search), "temp", "main" or the msdb schema, as the name asks for.
    std::string SchemaOf(const ObjectName& name);
    //! A declared type as a column gets it in SQLite (text types compare as the business
    //! database does).
    static std::string ColumnType(const TypeName& type);

    [[noreturn]] void Unsupported(const std::string& what) const;

  private:
    struct ScopeEntry;
    struct Scope;

    std::string Select_(const Select& s, const Scope* outer, std::vector<SqlType>* types,
                        std::map<std::string, SqlType>* named, bool intoMode);
    std::string Member(const Select& s, const Scope* outer, std::vector<SqlType>* types,
                       std::map<std::string, SqlType>* named, bool intoMode);
    std::string From(const std::vector<FromItem>& from, Scope& scope, const Scope* outer);
    std::string Source(const TableSource& source, Scope& scope, const Scope* outer);
    void AddSourceToScope(const TableSource& source, Scope& scope, const Scope* outer);
    std::string Item(const SelectItem& item, const Scope& scope, std::vector<SqlType>* types,
                     std::map<std::string, SqlType>* named, bool intoMode);

    std::string Expression(const Expr& e, const Scope& scope, SqlType& type);
    std::string Operand(const Expr& e, const Scope& scope, SqlType& type);
    std::string Literal(const Expr& e, SqlType& type, bool asParameter);
    std::string Column(const Expr& e, const Scope& scope, SqlType& type);
    std::string Variable(const Expr& e, SqlType& type);
    std::string SystemVariable(const Expr& e, SqlType& type);
    //! How the text of a chain so far may be extended without parentheses around it.
    enum class Open { None, Sum, Concat, Product };
    //! The range a run of arithmetic is checked against when it ends: int's, numeric's (38 digits).
    enum class Range { None, Int, Numeric };
    //! The state of a chain's text: how it may be extended, and the range its run is checked
    //! against.
    struct Run {
        Open open = Open::None;
        Range check = Range::None;
        //! An int run is kept as its operators and operands until it closes.
        std::string ops;
        std::vector<std::string> terms;
    };
    std::string Chain(const Expr& e, const Scope& scope, SqlType& type);
    std::string Closed(std::string sql, Run& run);
    //! left op right, for one operator of a chain; left's type becomes the result's.
    std::string Combine(const std::string& op, std::string left, Run& run, SqlType& type,
                        const std::string& right, const SqlType& rightType);
    std::string Compare(const Expr& e, const Scope& scope, SqlType& type);
    std::string Like(const Expr& e, const Scope& scope, SqlType& type);
    std::string InList(const Expr& e, const Scope& scope, SqlType& type);
    std::string Between(const Expr& e, const Scope& scope, SqlType& type);
    std::string Case(const Expr& e, const Scope& scope, SqlType& type);
    std::string Function(const Expr& e, const Scope& scope, SqlType& type);
    std::string Aggregate(const Expr& e, const Scope& scope, SqlType& type);
    std::string DateFunction(const Expr& e, const Scope& scope, SqlType& type);
    std::string Convert(const Expr& e, const Scope& scope, SqlType& type);
    std::string IsNull(const Expr& e, const Scope& scope, SqlType& type);
    std::string Subquery(const Select& s, const Scope& scope, SqlType& type);
    std::vector<std::string> Args(const Expr& e, const Scope& scope, std::vector<SqlType>& types,
                                  std::size_t from = 0);
    struct Shape {
        std::size_t low, high;
        const char* name;  //!< the SQLite function; nullptr for an unknown function
    };
    static Shape FunctionShape(const std::string& name);
    SqlType FunctionType(const std::string& name, const Expr& e,
                         const std::vector<SqlType>& args) const;
    std::string ColumnDefinition(const ColumnDef& c, bool identityAllowed);
    std::string DefaultValue(const Expr& e);

    SqlType ColumnTypeIn(const Scope& scope, const std::vector<std::string>& parts) const;
    bool Bound(const Scope& scope, const std::string& qualifier) const;
    std::string StatementQuoted() const;
    int AddParam(ParamSource source);
    BoundSql Finish(std::string sql);

    TranslationContext& ctx_;
    std::vector<ParamSource> params_;
    bool inlineOnly_ = false;  // views and defaults cannot carry parameters
};

//! "name" as an SQLite identifier.
std::string Quote(std::string_view name);

//! The canonical name of a date part ("dd" -> "day"); "" when it is none.
std::string CanonicalDatePart(std::string_view part);

}  // namespace LumoBusiness63::Tsql
