/*
 * Builds SQL fragments over the numbered size columns S1..Sn and recognises such columns by name.
 * When a caller passes a count of zero, n comes from the host's GetSizeCount stored procedure.
 * SizeColumnList wraps each column in optional SUM, factor, ISNULL, alias and rename parts;
 * SizeSumExpression adds the columns into one total.
 */
#include "LumoBusiness63/services/SizeColumns.h"

#include "HostConnection.h"
#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

namespace {

int CountOrSizeCount(int count) {
    // Zero means ask the host, with Posted set to 1.
    return count == 0 ? GetSizeCount(1) : count;
}

}  // namespace

std::int16_t GetSizeCount(std::int16_t posted) {
    Command command;
    command.SetActiveConnection(HostConnection());
    command.SetCommandText("GetSizeCount");
    command.SetCommandType(CommandType::StoredProc);
    // @SizeCount is the procedure's output; it is seeded with 0 and read back after Execute.
    command.Parameters()["@SizeCount"].value = 0;
    command.Parameters()["@Posted"].value = static_cast<int>(posted);
    command.Execute();
    return command.Parameters()["@SizeCount"].value.ToInteger();
}

bool IsSizeField(const std::string& name, const std::string& prefix) {
    // For prefix "a", "as12" passes because "as" matches and "12" parses; the prefix is compared
    // as given, so it must be lowercase.
    const std::size_t start = prefix.size() + 1;
    if (name.size() < start) return false;
    if (ToLowerAscii(name.substr(0, start)) != prefix + "s") return false;
    return ParseNumber(name.substr(start)).has_value();
}

std::string SizeColumnList(int count, bool sum, int factor, const std::string& alias,
                           const std::string& renamePrefix, bool isNull, bool rename,
                           const std::string& sizePrefix, bool null) {
    const int n = CountOrSizeCount(count);
    std::string list;
    for (int i = 1; i <= n; ++i) {
        const std::string column = "S" + std::to_string(i);
        list += ",";
        if (sum) list += "SUM(";
        if (factor != 1) list += std::to_string(factor) + "*";
        if (isNull) list += "ISNULL(";
        if (!alias.empty()) list += alias + ".";
        // With null set, sizePrefix + "NULL" stands in for each column.
        list += sizePrefix + (null ? "NULL" : column);
        // With count 2, sum and isNull, sizePrefix and renamePrefix "A": ",SUM(ISNULL(AS1,0)) AS
        // AS1,SUM(ISNULL(AS2,0)) AS AS2".
        if (sum)
            list += isNull ? ",0))" : ")";
        else if (isNull)
            list += ",0)";
        if (rename) list += " AS " + renamePrefix + column;
    }
    return list;
}

std::string SizeSumExpression(int count, bool sum, const std::string& alias,
                              const std::string& sizePrefix) {
    const int n = CountOrSizeCount(count);
    std::string terms;
    for (int i = 1; i <= n; ++i)
        terms += "+ISNULL(" + (alias.empty() ? "" : alias + ".") + sizePrefix + "S" +
                 std::to_string(i) + ",0)";
    // Dropping the leading "+" gives, for n 2 and prefix "A" with sum,
    // "SUM(ISNULL(AS1,0)+ISNULL(AS2,0))".
    if (!terms.empty()) terms.erase(0, 1);
    return (sum ? "SUM" : "") + ("(" + terms + ")");
}

}  // namespace LumoBusiness63
