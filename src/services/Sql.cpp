/*
 * Escapes text for SQL: SqlText doubles each single quote for use inside '...', and SqlName
 * doubles each "]" for use inside [...], so "O'Neil" becomes "O''Neil".
 */
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63 {

std::string SqlText(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out;
}

std::string SqlName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out;
}

}  // namespace LumoBusiness63
