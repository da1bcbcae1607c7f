#pragma once

#include <string>
#include <vector>

#include "LumoBusiness63/data/Driver.h"

namespace LumoBusiness63::Odbc {

class Catalogue;
class Session;

//! The parameters of a stored procedure as Parameters.Refresh lists them, the return value
//! first. Throws LumoError when there is no such procedure.
std::vector<Parameter> DescribeProcedure(Catalogue& catalogue, const std::string& name);

//! Calls a stored procedure with every parameter in the procedure's order: inputs left empty
//! take the procedure's default; output and input-output parameters, and @RETURN_VALUE, come
//! back in the caller's parameter objects once all results are read.
QueryResult CallProcedure(Session& session, Catalogue& catalogue, const std::string& name,
                          std::vector<Parameter>& parameters);

}  // namespace LumoBusiness63::Odbc
