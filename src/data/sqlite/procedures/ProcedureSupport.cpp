/*
 * Helpers the procedure handlers share: parameter declarations, a case-insensitive parameter
 * lookup that throws DatabaseError for an undeclared name, and name cleanup and quoting for
 * building SQL text.
 */
#include "ProcedureSupport.h"

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

Parameter InputParameter(const std::string& name, DataType type, std::int64_t size) {
    return Parameter{name, type, ParameterDirection::Input, size, {}};
}

Parameter OutputParameter(const std::string& name, DataType type, std::int64_t size) {
    return Parameter{name, type, ParameterDirection::Output, size, {}};
}

Parameter& ParameterNamed(std::vector<Parameter>& parameters, const std::string& name) {
    for (Parameter& p : parameters)
        if (EqualsNoCase(p.name, name)) return p;
    throw LumoError(ErrorNumber::DatabaseError, "The procedure declares no parameter " + name);
}

const Value& ParameterValue(std::vector<Parameter>& parameters, const std::string& name) {
    return ParameterNamed(parameters, name).value;
}

namespace {
bool Enclosed(const std::string& s, char open, char close) {
    return s.size() >= 2 && s.front() == open && s.back() == close;
}
}  // namespace

std::string PlainTableName(const std::string& text) {
    std::string name = TrimBlanks(text);
    // The steps run in a fixed order: trim, strip single quotes, drop "dbo.", strip brackets. For
    // example, " 'dbo.[Stock]' " becomes "Stock".
    if (Enclosed(name, '\'', '\'')) name = TrimBlanks(name.substr(1, name.size() - 2));
    // The name must be longer than four characters, so a bare "dbo." is kept as is.
    if (name.size() > 4 && EqualsNoCase(name.substr(0, 4), "dbo.")) name.erase(0, 4);
    if (Enclosed(name, '[', ']')) name = name.substr(1, name.size() - 2);
    return name;
}

// Each '"' is doubled inside the quotes: a"b becomes "a""b".
std::string QuoteName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace LumoBusiness63
