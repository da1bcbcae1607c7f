#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LumoBusiness63::Tsql {

struct Expr;
struct Select;
struct Stmt;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;
using StmtPtr = std::unique_ptr<Stmt>;

//! A possibly qualified object name, database.schema.name; parts left out are "".
struct ObjectName {
    std::vector<std::string> parts;

    const std::string& Name() const { return parts.back(); }
    std::string Database() const { return parts.size() >= 3 ? parts[parts.size() - 3] : ""; }
    bool IsTemporary() const { return !parts.empty() && parts.back().starts_with('#'); }
    std::string Text() const;
};

//! A data type as written: base name in lower case and its arguments (-1 for "max").
struct TypeName {
    std::string base;
    std::vector<int> args;
    std::string Text() const;
};

enum class ExprKind {
    Literal,
    Null,
    Column,
    Variable,        // name[0] = "@x" (lower case)
    SystemVariable,  // name[0] = "@@x" (lower case)
    Unary,           // op "-", "+", "~"
    Binary,          // op "+", "-", "*", "/", "%", "&", "|", "^"
    Compare,         // op "=", "<>", "<", ">", "<=", ">="
    And,
    Or,
    Not,
    IsNull,    // negated: IS NOT NULL
    Like,      // args: value, pattern[, escape]
    InList,    // args: value, items...
    InQuery,   // args: value; query
    Between,   // args: value, low, high
    Exists,    // query
    Function,  // op = upper-case name; args; distinct; star (COUNT(*))
    Convert,   // type; args: value[, style]
    Case,      // args: [operand] when, then, ... [else]
    Subquery,  // query
    Identity,  // type; args: seed, increment
};

struct Expr {
    ExprKind kind = ExprKind::Null;
    std::string op;
    std::vector<std::string> name;  //!< column parts as written; variable name
    int literal = -1;
    std::vector<ExprPtr> args;
    SelectPtr query;
    TypeName type;
    bool negated = false;
    bool distinct = false;
    bool star = false;
    bool hasOperand = false;  //!< Case: args[0] is the operand
    bool hasElse = false;     //!< Case: the last arg is the ELSE value

    Expr() = default;
    Expr(Expr&&) = default;
    Expr& operator=(Expr&&) = default;
    //! A chain of a thousand operators is a tree that deep: it is taken apart without recursion.
    ~Expr() {
        std::vector<ExprPtr> pending = std::move(args);
        while (!pending.empty()) {
            ExprPtr e = std::move(pending.back());
            pending.pop_back();
            for (ExprPtr& a : e->args) pending.push_back(std::move(a));
            e->args.clear();
        }
    }
};

struct SelectItem {
    enum class Kind { Expression, Star, Assign };
    Kind kind = Kind::Expression;
    ExprPtr expr;
    std::string alias;
    bool hasAlias = false;
    std::string qualifier;  //!< Star: "t" of t.*
    std::string variable;   //!< Assign: "@x"
};

struct TableSource {
    ObjectName name;
    SelectPtr derived;
    std::string alias;
};

enum class JoinType { Inner, Left, Right, Full, Cross };

struct Join {
    JoinType type = JoinType::Inner;
    TableSource source;
    ExprPtr on;
};

struct FromItem {
    TableSource first;
    std::vector<Join> joins;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct Select {
    bool distinct = false;
    ExprPtr top;
    bool hasInto = false;
    ObjectName into;
    std::vector<SelectItem> items;
    std::vector<FromItem> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<std::pair<std::string, SelectPtr>> compounds;  //!< "UNION ALL", "EXCEPT", ...
    std::vector<OrderItem> orderBy;
};

struct ColumnDef {
    std::string name;
    TypeName type;
    bool notNull = false;
    bool identity = false;
    long long seed = 1;
    long long increment = 1;
    bool primaryKey = false;
    bool unique = false;
    ExprPtr defaultValue;
};

enum class StmtKind {
    Select,
    Insert,
    Update,
    Delete,
    Truncate,
    CreateTable,
    CreateView,
    CreateIndex,
    CreateProcedure,
    Drop,
    AlterAdd,
    AlterDropColumn,
    If,
    Block,
    Declare,
    SetVariable,
    SetOption,
    Exec,
    Goto,
    Label,
    Return,
    BeginTransaction,
    Commit,
    Rollback,
    Backup,
    Restore,
    Print,
};

struct Stmt {
    explicit Stmt(StmtKind k) : kind(k) {}
    virtual ~Stmt() = default;
    StmtKind kind;
    std::uint32_t begin = 0;  //!< source span, for messages
    std::uint32_t end = 0;
};

template <StmtKind K>
struct StmtOf : Stmt {
    StmtOf() : Stmt(K) {}
};

struct SelectStmt : StmtOf<StmtKind::Select> {
    SelectPtr select;
};

struct InsertStmt : StmtOf<StmtKind::Insert> {
    ObjectName target;
    std::vector<std::string> columns;
    std::vector<std::vector<ExprPtr>> rows;
    SelectPtr select;
    bool defaultValues = false;
};

struct Assignment {
    std::string column;    //!< column name, or "" for a variable
    std::string variable;  //!< "@x" when a variable is set
    ExprPtr value;
};

struct UpdateStmt : StmtOf<StmtKind::Update> {
    ObjectName target;
    std::vector<Assignment> assignments;
    std::vector<FromItem> from;
    ExprPtr where;
};

struct DeleteStmt : StmtOf<StmtKind::Delete> {
    ObjectName target;
    std::vector<FromItem> from;
    ExprPtr where;
};

struct TruncateStmt : StmtOf<StmtKind::Truncate> {
    ObjectName table;
};

struct CreateTableStmt : StmtOf<StmtKind::CreateTable> {
    ObjectName name;
    std::vector<ColumnDef> columns;
    std::vector<std::string> primaryKey;
    std::vector<std::vector<std::string>> uniques;
};

struct CreateViewStmt : StmtOf<StmtKind::CreateView> {
    ObjectName name;
    SelectPtr select;
};

struct CreateIndexStmt : StmtOf<StmtKind::CreateIndex> {
    std::string name;
    ObjectName table;
    std::vector<std::string> columns;
    bool unique = false;
};

struct ProcedureParameter {
    std::string name;  //!< "@x" as written
    TypeName type;
    ExprPtr defaultValue;
    bool output = false;
};

struct CreateProcedureStmt : StmtOf<StmtKind::CreateProcedure> {
    ObjectName name;
    bool alter = false;
    std::vector<ProcedureParameter> parameters;
    std::vector<StmtPtr> body;
};

struct DropStmt : StmtOf<StmtKind::Drop> {
    enum class What { Table, View, Procedure, Index };
    What what = What::Table;
    bool ifExists = false;
    std::vector<ObjectName> names;
};

struct AlterAddStmt : StmtOf<StmtKind::AlterAdd> {
    ObjectName table;
    std::vector<ColumnDef> columns;
};

struct AlterDropColumnStmt : StmtOf<StmtKind::AlterDropColumn> {
    ObjectName table;
    std::vector<std::string> columns;
};

struct IfStmt : StmtOf<StmtKind::If> {
    ExprPtr condition;
    StmtPtr then;
    StmtPtr otherwise;
};

struct BlockStmt : StmtOf<StmtKind::Block> {
    std::vector<StmtPtr> body;
};

struct DeclaredVariable {
    std::string name;  //!< "@x", lower case
    TypeName type;
    ExprPtr initial;
};

struct DeclareStmt : StmtOf<StmtKind::Declare> {
    std::vector<DeclaredVariable> variables;
};

struct SetVariableStmt : StmtOf<StmtKind::SetVariable> {
    std::string variable;
    ExprPtr value;
};

struct SetOptionStmt : StmtOf<StmtKind::SetOption> {};

struct ExecArgument {
    std::string name;  //!< "@x" as written, "" for a positional argument
    ExprPtr value;     //!< Literal, Null, Variable or a bare word as Column; null for DEFAULT
    bool output = false;
};

struct ExecStmt : StmtOf<StmtKind::Exec> {
    std::string returnVariable;
    ObjectName procedure;
    std::vector<ExecArgument> arguments;
};

struct GotoStmt : StmtOf<StmtKind::Goto> {
    std::string label;  //!< lower case
};

struct LabelStmt : StmtOf<StmtKind::Label> {
    std::string label;  //!< lower case
};

struct ReturnStmt : StmtOf<StmtKind::Return> {
    ExprPtr value;
};

struct BeginTransactionStmt : StmtOf<StmtKind::BeginTransaction> {};
struct CommitStmt : StmtOf<StmtKind::Commit> {};
struct RollbackStmt : StmtOf<StmtKind::Rollback> {};
struct PrintStmt : StmtOf<StmtKind::Print> {
    ExprPtr value;
};

struct MaintenanceOption {
    std::string name;  //!< upper case
    ExprPtr value;     //!< may be null
};

//! BACKUP DATABASE and RESTORE DATABASE.
struct DeviceStmt : Stmt {
    explicit DeviceStmt(StmtKind k) : Stmt(k) {}
    std::string database;
    ExprPtr file;
    std::vector<MaintenanceOption> options;
};

//! A parsed batch.
struct Batch {
    std::vector<StmtPtr> statements;
};

}  // namespace LumoBusiness63::Tsql
