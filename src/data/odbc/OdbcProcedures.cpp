// Stored procedures: described by the catalogue, called with the ODBC call escape.
#include "OdbcProcedures.h"

#include <algorithm>

#include "LumoBusiness63/data/LumoError.h"
#include "OdbcCatalogue.h"
#include "OdbcParameters.h"
#include "OdbcSession.h"

namespace LumoBusiness63 {

// Builds the ODBC call escape and always includes the "? =" return marker. For example,
// "dbo.Orders" with count 2 gives "{? = call dbo.Orders(?,?)}", and with count 0 gives "{? = call
// dbo.Orders}". The name is pasted into the statement, so it is first checked against letters,
// digits, bytes of 0x80 and above, and _ . # @ $ [ ] and space; an empty name is refused too.
std::string OdbcConnection::ProcedureCall(const std::string& name, std::size_t count) {
    const std::string trimmed = TrimBlanks(name);
    auto allowed = [](unsigned char c) {
        return std::isalnum(c) || c >= 0x80 || c == '_' || c == '.' || c == '#' || c == '@' ||
               c == '$' || c == '[' || c == ']' || c == ' ';
    };
    bool ok = !trimmed.empty();
    for (unsigned char c : trimmed) ok = ok && allowed(c);
    if (!ok)
        throw LumoError(ErrorNumber::InvalidArgument, "'" + name + "' is no stored procedure name");
    std::string call = "{? = call " + trimmed;
    if (count > 0) {
        call += "(";
        for (std::size_t i = 0; i < count; ++i) call += i ? ",?" : "?";
        call += ")";
    }
    return call + "}";
}

namespace Odbc {

namespace {

[[noreturn]] void NoSuchProcedure(const std::string& name) {
    throw LumoError(ErrorNumber::SyntaxError, "Could not find stored procedure '" + name + "'.");
}

}  // namespace

// Each catalogue entry yields its parameter in the catalogue's order; an empty list means the
// procedure is unknown.
std::vector<Parameter> DescribeProcedure(Catalogue& catalogue, const std::string& name) {
    std::vector<Parameter> out;
    for (const ProcedureParameter& p : catalogue.Procedure(name)) out.push_back(p.parameter);
    if (out.empty()) NoSuchProcedure(name);
    return out;
}

QueryResult CallProcedure(Session& session, Catalogue& catalogue, const std::string& name,
                          std::vector<Parameter>& parameters) {
    // A copy: the call forgets what the catalogue kept.
    const std::vector<ProcedureParameter> described = catalogue.Procedure(name);
    if (described.empty()) NoSuchProcedure(name);
    auto givenFor = [&](const std::string& parameter) -> Parameter* {
        for (Parameter& p : parameters)
            if (EqualsNoCase(p.name, parameter)) return &p;
        return nullptr;
    };
    // A given parameter the procedure lacks is an error, except one marked as a return value,
    // which is matched separately by name below.
    for (const Parameter& given : parameters) {
        const bool known =
            std::any_of(described.begin(), described.end(), [&](const ProcedureParameter& d) {
                return EqualsNoCase(d.parameter.name, given.name);
            });
        if (!known && given.direction != ParameterDirection::ReturnValue)
            throw LumoError(ErrorNumber::SyntaxError,
                            given.name + " is not a parameter for procedure " + name + ".");
    }
    // The return value first, then the parameters in the procedure's order.
    std::vector<const ProcedureParameter*> order;
    for (const ProcedureParameter& d : described)
        if (d.parameter.direction != ParameterDirection::ReturnValue) order.push_back(&d);
    const std::string call = OdbcConnection::ProcedureCall(name, order.size());
    // Slot 0 holds the return value, so parameter i of the procedure's order sits in slot i + 1,
    // matching the markers ProcedureCall wrote.
    std::vector<ParamBuffer> buffers(order.size() + 1);
    PutReturnValue(buffers[0]);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ProcedureParameter& d = *order[i];
        ParamBuffer& b = buffers[i + 1];
        const Parameter* given = givenFor(d.parameter.name);
        const Value value = given ? given->value : Value();
        if (d.parameter.direction == ParameterDirection::Input) {
            PutValue(b, value, session.GetDialect(), d.sqlType);
            // SQL_DEFAULT_PARAM replaces the indicator PutValue set, so an input never given, or
            // given empty, is not sent as NULL.
            if (value.IsEmpty()) b.indicator = SQL_DEFAULT_PARAM;  // the procedure's default
        } else {
            PutReturning(b, value, d.parameter.direction, d.parameter.type, d.sqlType, d.size,
                         d.digits);
        }
    }
    // The catalogue is told to forget before the call runs; the described list above was copied,
    // so it stays usable.
    catalogue.Forget();
    QueryResult result = session.Prepared(call, buffers, call);

    // Outputs are there once every result has been read.
    if (Parameter* r = givenFor("@RETURN_VALUE"))
        r->value = ReturnedValue(buffers[0], DataType::Integer);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i]->parameter.direction == ParameterDirection::Input) continue;
        if (Parameter* given = givenFor(order[i]->parameter.name))
            given->value = ReturnedValue(buffers[i + 1], order[i]->parameter.type);
    }
    // Key columns are marked only when the call produced rows.
    if (result.hasRows) catalogue.MarkKeys(result);
    return result;
}

}  // namespace Odbc

}  // namespace LumoBusiness63
