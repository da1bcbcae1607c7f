#pragma once

#include "TsqlAst.h"
#include "TsqlLexer.h"

namespace LumoBusiness63::Tsql {

//! Parses a batch of statements. Throws LumoError: syntax errors as the server reports them
//! ("Incorrect syntax near ..."), forms the embedded engine does not run as "not supported";
//! both quote the statement.
Batch Parse(const LexResult& lex);

//! The source text of a statement, for messages.
std::string StatementText(const LexResult& lex, const Stmt& stmt);

//! True for words that SQL Server reserves (they are never aliases or bare names).
bool IsReservedWord(std::string_view word);

}  // namespace LumoBusiness63::Tsql
