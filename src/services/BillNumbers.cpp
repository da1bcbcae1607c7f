#include "LumoBusiness63/services/BillNumbers.h"

#include <limits>

#include "HostConnection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63 {

namespace {

using ErrorNumber::InvalidCall;

// The value of the leading digits; 0 when the text starts with no digit.
std::uint64_t LeadingNumber(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
            throw LumoError(ErrorNumber::Overflow,
                            "Overflow: bill serial '" + std::string(text) + "'");
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::string Zeros(long count) {
    if (count < 0)
        throw LumoError(InvalidCall,
                        "Invalid procedure call or argument: the bill serial outgrew its width");
    return std::string(static_cast<std::size_t>(count), '0');
}

// The prefix as a LIKE pattern that matches only itself: quotes doubled, and the pattern
// characters % _ [ each in a class of its own, so that a zone holding them numbers its own bills.
std::string LiteralLikePrefix(const std::string& prefix) {
    std::string out;
    for (char c : SqlText(prefix)) {
        if (c == '%' || c == '_' || c == '[')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string NextBillIDSql(const std::string& table, const std::string& field,
                          const std::string& prefix) {
    return "SELECT MAX(" + field + ") FROM [" + table + "] WHERE " + field + " LIKE '" +
           LiteralLikePrefix(prefix) + "%'";
}

std::string NextBillID(const std::string& table, const std::string& field,
                       const std::string& prefix, std::int16_t width, bool fixedWidth) {
    auto rs = Session().Db().Execute(NextBillIDSql(table, field, prefix));
    const Value highest = rs->Eof() ? Value::Null() : rs->GetValue(0);
    rs->Close();
    if (highest.IsNull()) return fixedWidth ? prefix + Zeros(width - 1L) + "1" : prefix + "1";

    const std::string number = highest.Text();
    if (!fixedWidth) {
        const std::string serial =
            number.size() > prefix.size() ? number.substr(prefix.size()) : "";
        return prefix + std::to_string(LeadingNumber(serial) + 1);
    }
    const std::size_t take =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(width, 0)), number.size());
    const std::string next = std::to_string(LeadingNumber(number.substr(number.size() - take)) + 1);
    return prefix + Zeros(width - static_cast<long>(next.size())) + next;
}

}  // namespace LumoBusiness63
