/*
 * Compiles parsed T-SQL statements into a flat Program of Instructions for a runner to execute.
 * Compiler walks the statement tree once and emits instructions through Emit, which tags each one
 * with its statement's position in a pre-order flattening. IF becomes a conditional jump and an
 * unconditional jump whose targets are patched by index once the branches are emitted; GOTO
 * targets are patched at the end of Run, when every label is known. Compile brackets each
 * compilation with the schema catalog's BeginCompilation and EndCompilation, and CompileProcedure
 * re-lexes and re-parses a stored definition, compiles its body and collects parameter defaults.
 */
#include "TsqlProgram.h"

#include <set>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "Msdb.h"
#include "TsqlParser.h"

namespace LumoBusiness63::Tsql {

namespace {

// Pre-order: a statement comes before its children, THEN before ELSE, and block bodies in order.
// CREATE PROCEDURE bodies are not descended into; they are flattened when their own Compiler is
// built.
void FlattenInto(const Stmt& s, std::vector<const Stmt*>& out) {
    out.push_back(&s);
    switch (s.kind) {
        case StmtKind::If: {
            const auto& i = static_cast<const IfStmt&>(s);
            FlattenInto(*i.then, out);
            if (i.otherwise) FlattenInto(*i.otherwise, out);
            break;
        }
        case StmtKind::Block:
            for (const StmtPtr& b : static_cast<const BlockStmt&>(s).body) FlattenInto(*b, out);
            break;
        default:
            break;
    }
}

// True only for a name in the msdb database (compared without case) whose procedure has a known
// parameter list.
bool IsAgentProcedure(const ObjectName& name) {
    return EqualsNoCase(name.Database(), "msdb") &&
           AgentProcedureParameters(name.Name()) != nullptr;
}

// Single use: Run must get the same statements as the constructor, because Emit looks each one up
// with index_.at and throws for a statement outside that flattening.
class Compiler {
  public:
    Compiler(TranslationContext& ctx, const std::vector<StmtPtr>& statements, bool procedureBody)
        : ctx_(ctx), translator_(ctx), procedureBody_(procedureBody) {
        // Maps each statement to its pre-order position; Emit stores this number as the
        // instruction's statement.
        const std::vector<const Stmt*> flat = Flatten(statements);
        for (std::size_t i = 0; i < flat.size(); ++i) index_[flat[i]] = static_cast<int>(i);
    }

    Program Run(const std::vector<StmtPtr>& statements) {
        for (const StmtPtr& s : statements) Statement(*s);
        // Deferred so forward jumps work. Labels are kept in one flat map, so a GOTO may reach a
        // label inside or outside any IF or block.
        for (auto [at, label] : gotos_) {
            auto it = labels_.find(label);
            if (it == labels_.end())
                Fail("A GOTO statement references the label '" + label +
                     "' but the label has not been declared.");
            program_.code[static_cast<std::size_t>(at)].target = it->second;
        }
        // Computed only after all code is emitted, since it scans every instruction.
        program_.atomic = IsAtomic();
        program_.embedded = ctx_.embedded;
        return std::move(program_);
    }

  private:
    // Quotes the current statement. With none current, such as during GOTO resolution in Run when
    // the context started with a null statement, it quotes the whole source.
    [[noreturn]] void Fail(const std::string& message) const {
        const std::string text = ctx_.statement ? StatementText(ctx_.lex, *ctx_.statement)
                                                : std::string(ctx_.lex.source);
        throw LumoError(ErrorNumber::SyntaxError, message + " [statement: " + text + "]");
    }

    // The returned reference points into program_.code and is invalidated by the next Emit, so
    // callers fill it before emitting again. If keeps instruction indices rather than references
    // for this reason.
    Instruction& Emit(Instruction::Op op, const Stmt& s) {
        Instruction i;
        i.op = op;
        i.statement = index_.at(&s);
        program_.code.push_back(std::move(i));
        return program_.code.back();
    }

    // The index the next emitted instruction will get; used for jump targets and label positions.
    int Here() const { return static_cast<int>(program_.code.size()); }

    void RequireVariable(const std::string& name) const {
        if (!ctx_.variables.count(name)) Fail("Must declare the scalar variable \"" + name + "\".");
    }

    // Builds an operand for EXEC arguments and BACKUP or RESTORE values. NULL gives a default
    // ValueRef. A user variable must be declared; a system variable is not checked. A column
    // reference keeps only its last name part as text, and any other expression is translated to
    // scalar SQL.
    ValueRef Ref(const Expr& e) {
        ValueRef r;
        switch (e.kind) {
            case ExprKind::Null:
                return r;
            case ExprKind::Literal:
                r.kind = ValueRef::Kind::Literal;
                r.slot = e.literal;
                return r;
            case ExprKind::Variable:
                RequireVariable(e.name[0]);
                [[fallthrough]];
            case ExprKind::SystemVariable:
                r.kind = ValueRef::Kind::Variable;
                r.text = e.name[0];
                return r;
            case ExprKind::Column:
                r.kind = ValueRef::Kind::Text;
                r.text = e.name.back();
                return r;
            default:
                r.kind = ValueRef::Kind::Expression;
                r.expression = translator_.Scalar(e);
                return r;
        }
    }

    // Nested statements become current while they compile, so failures quote the innermost
    // statement; the enclosing one is restored afterwards.
    void Statement(const Stmt& s) {
        const Stmt* saved = ctx_.statement;
        ctx_.statement = &s;
        StatementBody(s);
        ctx_.statement = saved;
    }

    void StatementBody(const Stmt& s) {
        switch (s.kind) {
            case StmtKind::Select:
                return Select(s);
            case StmtKind::Insert:
                return Change(s, translator_.Insert(static_cast<const InsertStmt&>(s)));
            case StmtKind::Update:
                return Change(s, translator_.Update(static_cast<const UpdateStmt&>(s)));
            case StmtKind::Delete:
                return Change(s, translator_.Delete(static_cast<const DeleteStmt&>(s)));
            case StmtKind::Truncate:
                return Truncate(s);
            case StmtKind::CreateTable:
                return Definitions(s,
                                   translator_.CreateTable(static_cast<const CreateTableStmt&>(s)));
            case StmtKind::CreateView:
                return Definitions(s,
                                   {translator_.CreateView(static_cast<const CreateViewStmt&>(s))});
            case StmtKind::CreateIndex:
                return Definitions(
                    s, {translator_.CreateIndex(static_cast<const CreateIndexStmt&>(s))});
            case StmtKind::AlterAdd:
                return Definitions(s, translator_.AlterAdd(static_cast<const AlterAddStmt&>(s)));
            case StmtKind::AlterDropColumn:
                return Definitions(
                    s, translator_.AlterDropColumn(static_cast<const AlterDropColumnStmt&>(s)));
            case StmtKind::Drop:
                return Drop(s);
            case StmtKind::CreateProcedure:
                return CreateProcedure(s);
            case StmtKind::If:
                return If(s);
            case StmtKind::Block:
                for (const StmtPtr& b : static_cast<const BlockStmt&>(s).body) Statement(*b);
                return;
            case StmtKind::Declare:
                return Declare(s);
            case StmtKind::SetVariable:
                return SetVariable(s);
            // SET options and PRINT produce no instruction.
            case StmtKind::SetOption:
            case StmtKind::Print:
                return;
            case StmtKind::Exec:
                return Exec(s);
            case StmtKind::Goto:
                // Here() is taken before Emit, so the recorded index is the Jump's own index.
                gotos_.emplace_back(Here(), static_cast<const GotoStmt&>(s).label);
                Emit(Instruction::Op::Jump, s);
                return;
            case StmtKind::Label:
                return Label(s);
            case StmtKind::Return:
                return Return(s);
            case StmtKind::BeginTransaction:
                Emit(Instruction::Op::BeginTransaction, s);
                return;
            case StmtKind::Commit:
                Emit(Instruction::Op::Commit, s);
                return;
            case StmtKind::Rollback:
                Emit(Instruction::Op::Rollback, s);
                return;
            case StmtKind::Backup:
            case StmtKind::Restore:
                return Device(s);
        }
    }

    // Three forms: SELECT INTO becomes SelectInto and marks a schema change, an assignment SELECT
    // becomes Assign, and anything else becomes a row-returning Query.
    void Select(const Stmt& s) {
        const Tsql::Select& q = *static_cast<const SelectStmt&>(s).select;
        if (q.hasInto) {
            Instruction& i = Emit(Instruction::Op::SelectInto, s);
            TypeName identity;
            // The out-parameters receive the identity column's name, type, seed and increment;
            // identityDecl is filled only when a name came back.
            i.sql = translator_.QueryForInto(q, i.identityName, identity, i.seed, i.increment);
            if (!i.identityName.empty()) i.identityDecl = identity.Text();
            i.targetSql = translator_.TableName(q.into);
            i.temporary = q.into.IsTemporary();
            program_.changesSchema = true;
            return;
        }
        // Only the first item decides the form; the loop below then requires every item's variable
        // to be declared.
        const bool assigns = !q.items.empty() && q.items.front().kind == SelectItem::Kind::Assign;
        if (!assigns) {
            Instruction& i = Emit(Instruction::Op::Query, s);
            i.sql = translator_.Query(q);
            i.returnsRows = true;
            return;
        }
        std::vector<std::string> variables;
        for (const SelectItem& item : q.items) {
            RequireVariable(item.variable);
            variables.push_back(item.variable);
        }
        Instruction& i = Emit(Instruction::Op::Assign, s);
        i.sql = translator_.Query(q);
        i.variables = std::move(variables);
    }

    // INSERT, UPDATE and DELETE become Query without returnsRows, which IsAtomic counts as one
    // write.
    void Change(const Stmt& s, BoundSql sql) {
        Instruction& i = Emit(Instruction::Op::Query, s);
        i.sql = std::move(sql);
    }

    void Truncate(const Stmt& s) {
        const ObjectName& table = static_cast<const TruncateStmt&>(s).table;
        Instruction& i = Emit(Instruction::Op::Truncate, s);
        i.targetSql = translator_.TableName(table);
        i.tableName = table.Name();
        i.schema = translator_.SchemaOf(table);
        // An unqualified table falls back to SQLite's main database.
        if (i.schema.empty()) i.schema = "main";
    }

    void Definitions(const Stmt& s, std::vector<std::string> statements) {
        Instruction& i = Emit(Instruction::Op::Statements, s);
        i.statements = std::move(statements);
        program_.changesSchema = true;
    }

    void Drop(const Stmt& s) {
        const auto& drop = static_cast<const DropStmt&>(s);
        // Other drops translate to SQL. DROP PROCEDURE a, b emits two DropProcedure instructions
        // sharing one statement index.
        if (drop.what != DropStmt::What::Procedure) return Definitions(s, translator_.Drop(drop));
        for (const ObjectName& name : drop.names) {
            Instruction& i = Emit(Instruction::Op::DropProcedure, s);
            i.procedureName = name.Name();
            i.ifExists = drop.ifExists;
        }
    }

    void CreateProcedure(const Stmt& s) {
        const auto& create = static_cast<const CreateProcedureStmt&>(s);
        // The body gets an empty variable table and no current statement but shares the embedded
        // flags with the batch.
        TranslationContext body{ctx_.lex,     ctx_.schema,     ctx_.embedded,
                                ctx_.catalog, ctx_.msdbSchema, ctx_.msdbProblem,
                                {},           nullptr};
        // Parameter names are stored lowercased as variable keys.
        for (const ProcedureParameter& p : create.parameters)
            body.variables[ToLowerAscii(p.name)] = SqlType::FromDeclared(p.type.Text());
        // The resulting Program is discarded; CompileProcedure rebuilds it from the stored text
        // when the procedure is needed.
        Compile(body, create.body, true);  // reports errors now, as the server does
        Instruction& i = Emit(Instruction::Op::CreateProcedure, s);
        i.procedureName = create.name.Name();
        // Takes the source from the statement's start to the end of the batch text.
        i.definition = std::string(ctx_.lex.source.substr(s.begin));
        i.replace = create.alter;
        // The stored text carries the literals' values.
        for (std::size_t k = 0; k < ctx_.lex.literals.size(); ++k)
            if (ctx_.lex.literals[k].begin >= s.begin) ctx_.embedded[k] = 1;
    }

    // Layout: JumpIfNot, THEN, then for an ELSE a Jump and the ELSE code. For IF c A ELSE B with
    // one instruction each starting at 0: 0 JumpIfNot→3, 1 A, 2 Jump→4, 3 B. Without ELSE: 0
    // JumpIfNot→2, 1 A.
    void If(const Stmt& s) {
        const auto& stmt = static_cast<const IfStmt&>(s);
        const int test = Here();
        Emit(Instruction::Op::JumpIfNot, s).sql = translator_.Condition(*stmt.condition);
        Statement(*stmt.then);
        if (!stmt.otherwise) {
            program_.code[static_cast<std::size_t>(test)].target = Here();
            return;
        }
        const int skip = Here();
        Emit(Instruction::Op::Jump, s);
        program_.code[static_cast<std::size_t>(test)].target = Here();
        Statement(*stmt.otherwise);
        program_.code[static_cast<std::size_t>(skip)].target = Here();
    }

    // One Declare instruction holds every variable of the statement in the parallel vectors
    // variables, types and initial. declared_ spans the whole compilation, so a name may be
    // declared once regardless of blocks or branches.
    void Declare(const Stmt& s) {
        const auto& stmt = static_cast<const DeclareStmt&>(s);
        Instruction& i = Emit(Instruction::Op::Declare, s);
        for (const DeclaredVariable& v : stmt.variables) {
            if (declared_.count(v.name))
                Fail("The variable name '" + v.name + "' has already been declared.");
            std::optional<BoundSql> initial;
            // The initializer is translated before the variable is added to the context.
            if (v.initial) initial = translator_.Scalar(*v.initial);
            ctx_.variables[v.name] = SqlType::FromDeclared(v.type.Text());
            declared_.insert(v.name);
            i.variables.push_back(v.name);
            i.types.push_back(ctx_.variables[v.name]);
            i.initial.push_back(std::move(initial));
        }
    }

    void SetVariable(const Stmt& s) {
        const auto& stmt = static_cast<const SetVariableStmt&>(s);
        // SET on an undeclared variable fails before anything is emitted.
        RequireVariable(stmt.variable);
        Instruction& i = Emit(Instruction::Op::SetVariable, s);
        i.variables = {stmt.variable};
        i.sql = translator_.Scalar(*stmt.value);
    }

    // An argument without a value is passed as DEFAULT. OUTPUT demands a Variable ref, which
    // system variables also produce.
    void Exec(const Stmt& s) {
        const auto& stmt = static_cast<const ExecStmt&>(s);
        if (!stmt.returnVariable.empty()) RequireVariable(stmt.returnVariable);
        Instruction& i = Emit(Instruction::Op::Exec, s);
        i.procedure = stmt.procedure;
        i.returnVariable = stmt.returnVariable;
        for (const ExecArgument& a : stmt.arguments) {
            ExecArg arg;
            arg.name = a.name;
            arg.isDefault = !a.value;
            arg.output = a.output;
            if (a.value) arg.value = Ref(*a.value);
            if (a.output && arg.value.kind != ValueRef::Kind::Variable)
                Fail("The formal parameter \"" + a.name +
                     "\" was declared as OUTPUT but the actual parameter is not a variable.");
            i.args.push_back(std::move(arg));
        }
    }

    // A label binds to the next instruction's index; a label at the very end binds to code.size(),
    // one past the last instruction.
    void Label(const Stmt& s) {
        const std::string& label = static_cast<const LabelStmt&>(s).label;
        if (labels_.count(label)) Fail("The label '" + label + "' has already been declared.");
        labels_[label] = Here();
    }

    // hasValue distinguishes RETURN with an expression from a bare RETURN.
    void Return(const Stmt& s) {
        const auto& stmt = static_cast<const ReturnStmt&>(s);
        Instruction& i = Emit(Instruction::Op::Return, s);
        if (stmt.value) {
            i.hasValue = true;
            i.sql = translator_.Scalar(*stmt.value);
        }
    }

    // Options given without a value get a default ValueRef.
    void Device(const Stmt& s) {
        const auto& stmt = static_cast<const DeviceStmt&>(s);
        Instruction& i = Emit(
            s.kind == StmtKind::Backup ? Instruction::Op::Backup : Instruction::Op::Restore, s);
        i.database = stmt.database;
        i.file = Ref(*stmt.file);
        for (const MaintenanceOption& o : stmt.options)
            i.options.emplace_back(o.name, o.value ? Ref(*o.value) : ValueRef{});
    }

    // Counts write operations: two INSERTs give 2 and make the batch atomic; a single UPDATE gives
    // 1 and does not; a lone SELECT INTO or TRUNCATE counts 2 by itself. Jumps are ignored, so
    // both IF branches count. Transactions, BACKUP, RESTORE or an EXEC of a procedure neither in
    // msdb's agent list nor found among SqliteProcedures rule it out, and procedure bodies are
    // never atomic.
    bool IsAtomic() const {
        int writes = 0;
        for (const Instruction& i : program_.code) {
            switch (i.op) {
                case Instruction::Op::Query:
                    writes += i.returnsRows ? 0 : 1;
                    break;
                case Instruction::Op::SelectInto:
                case Instruction::Op::Truncate:
                    writes += 2;
                    break;
                case Instruction::Op::Statements:
                    writes += static_cast<int>(i.statements.size());
                    break;
                case Instruction::Op::CreateProcedure:
                case Instruction::Op::DropProcedure:
                    writes += 1;
                    break;
                case Instruction::Op::Exec:
                    if (!IsAgentProcedure(i.procedure) &&
                        !SqliteProcedures::Find(i.procedure.Name()))
                        return false;
                    writes += 2;
                    break;
                case Instruction::Op::BeginTransaction:
                case Instruction::Op::Commit:
                case Instruction::Op::Rollback:
                case Instruction::Op::Backup:
                case Instruction::Op::Restore:
                    return false;
                default:
                    break;
            }
        }
        return writes >= 2 && !procedureBody_;
    }

    TranslationContext& ctx_;
    Translator translator_;
    bool procedureBody_;
    Program program_;
    // Statement to pre-order position, filled once in the constructor.
    std::map<const Stmt*, int> index_;
    // Label to the instruction index it marks.
    std::map<std::string, int> labels_;
    // Pairs of a Jump's index and the label it names, resolved in Run.
    std::vector<std::pair<int, std::string>> gotos_;
    // Every name declared by DECLARE in this compilation, used for the duplicate check.
    std::set<std::string> declared_;
};

}  // namespace

// Produces the same order the Compiler constructor indexes.
std::vector<const Stmt*> Flatten(const std::vector<StmtPtr>& statements) {
    std::vector<const Stmt*> out;
    for (const StmtPtr& s : statements) FlattenInto(*s, out);
    return out;
}

// The Compilation guard calls EndCompilation even when compilation throws.
Program Compile(TranslationContext& context, const std::vector<StmtPtr>& statements,
                bool procedureBody) {
    struct Compilation {
        SchemaCatalog& schema;
        explicit Compilation(SchemaCatalog& s) : schema(s) { schema.BeginCompilation(); }
        ~Compilation() { schema.EndCompilation(); }
    } compilation(context.schema);
    return Compiler(context, statements, procedureBody).Run(statements);
}

// Rebuilds a procedure from its stored text and returns the compiled body, the literal table, and
// the parameters with their defaults.
ProcedurePlan CompileProcedure(const std::string& definition, SchemaCatalog& schema,
                               const std::string& catalog, const std::string& msdbSchema,
                               const std::string& msdbProblem) {
    ProcedurePlan plan;
    plan.definition = definition;
    const LexResult lex = Lex(plan.definition);
    const Batch batch = Parse(lex);
    // Stored text must be exactly one CREATE PROCEDURE; anything else is reported as a database
    // error, not a syntax error.
    if (batch.statements.size() != 1 || batch.statements[0]->kind != StmtKind::CreateProcedure)
        throw LumoError(ErrorNumber::DatabaseError,
                        "The stored definition of a procedure is damaged: " + definition);
    auto& create = static_cast<CreateProcedureStmt&>(*batch.statements[0]);
    // One flag per literal, all clear at the start.
    std::vector<char> embedded(lex.literals.size(), 0);
    TranslationContext ctx{lex, schema, embedded, catalog, msdbSchema, msdbProblem, {}, nullptr};
    for (const ProcedureParameter& p : create.parameters)
        ctx.variables[ToLowerAscii(p.name)] = SqlType::FromDeclared(p.type.Text());
    plan.program = Compile(ctx, create.body, true);
    // Literal slots referenced by the program and by defaults index into this copy.
    plan.literals = lex.literals;
    // defaults is parallel to parameters. A literal default keeps its slot, a bare-word default
    // keeps its last name part as text, and any other or absent default is a default ValueRef. The
    // expression is reset before the parameter is moved, so stored parameters carry no expression
    // tree.
    for (ProcedureParameter& p : create.parameters) {
        ValueRef d;
        if (p.defaultValue && p.defaultValue->kind == ExprKind::Literal) {
            d.kind = ValueRef::Kind::Literal;
            d.slot = p.defaultValue->literal;
        } else if (p.defaultValue && p.defaultValue->kind == ExprKind::Column) {
            d.kind = ValueRef::Kind::Text;
            d.text = p.defaultValue->name.back();
        }
        plan.defaults.push_back(std::move(d));
        p.defaultValue.reset();
        plan.parameters.push_back(std::move(p));
    }
    return plan;
}

}  // namespace LumoBusiness63::Tsql
