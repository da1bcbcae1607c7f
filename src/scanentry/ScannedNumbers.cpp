/*
 * Compares scanned numbers with a table column through a normalised key, either by a set built
 * once or by scanning the table on each call.
 */
#include "LumoBusiness63/scanentry/ScannedNumbers.h"

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

std::string NumberKey(const std::string& number) {
    // Uppercase and without trailing spaces: "ab12  " and "AB12" match, but leading spaces still
    // count.
    std::string key = ToUpperAscii(number);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

std::unordered_set<std::string> NumberKeys(Recordset& table, const std::string& column) {
    std::unordered_set<std::string> keys;
    auto lines = table.Clone();
    const int field = lines->Fields().IndexOf(column);
    for (long i = 0; i < lines->ViewCount(); ++i)
        keys.insert(NumberKey(lines->ValueAt(i, field).Text()));
    return keys;
}

bool HasNumber(Recordset& table, const std::string& column, const std::string& number) {
    const std::string key = NumberKey(number);
    auto lines = table.Clone();
    const int field = lines->Fields().IndexOf(column);
    // One linear pass per call, which is the cost the index avoids.
    for (long i = 0; i < lines->ViewCount(); ++i)
        if (NumberKey(lines->ValueAt(i, field).Text()) == key) return true;
    return false;
}

}  // namespace LumoBusiness63
