/*
 * Transforms text one character at a time against a key, using a 92-character table that the
 * LUMO_CONVERT_TABLE variable may replace. Each output character is table[(k - c) mod 92], where c
 * and k are the table positions of the text and key characters. When every key character is in the
 * table, applying the conversion twice with the same key returns the original text.
 */
#include "LumoBusiness63/services/ConvertByKey.h"

#include <algorithm>
#include <cstdlib>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

namespace {

using ErrorNumber::InvalidCall;
constexpr std::size_t TableSize = 92;

constexpr std::string_view BuiltInTable =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&()*+,-./:;<=>?@[\\]^_`{|}~";
static_assert(BuiltInTable.size() == TableSize);

constexpr std::string_view BuiltInSoftExplainKey = "Qorm#Lumo6";

bool IsTableCharacter(char c) {
    // Allows printable ASCII above blank except the two quote marks, which is exactly 92
    // characters.
    return c > ' ' && c <= '~' && c != '\'' && c != '"';
}

// Takes a copy so that sorting leaves the caller's text alone; once sorted, any duplicate sits
// next to its twin.
bool IsValidTable(std::string table) {
    if (table.size() != TableSize || !std::all_of(table.begin(), table.end(), IsTableCharacter))
        return false;
    std::sort(table.begin(), table.end());
    return std::adjacent_find(table.begin(), table.end()) == table.end();
}

}  // namespace

std::string ConvertTable() {
    const char* setting = std::getenv("LUMO_CONVERT_TABLE");
    // The table is read from the environment on every call, and an unset or empty variable selects
    // the built-in table.
    if (!setting || !*setting) return std::string(BuiltInTable);
    if (!IsValidTable(setting))
        throw LumoError(InvalidCall,
                        "LUMO_CONVERT_TABLE must hold the 92 printable ASCII "
                        "characters other than blank, ' and \", each once");
    return setting;
}

std::string SoftExplainKey() {
    const char* setting = std::getenv("LUMO_SOFTEXPLAIN_KEY");
    return setting && *setting ? setting : std::string(BuiltInSoftExplainKey);
}

std::string ConvertByKey(std::string_view text, std::string_view key) {
    // An empty key gives empty text, whatever the input.
    if (key.empty()) return {};
    const std::string table = ConvertTable();
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A text character outside the table throws, so the whole call fails rather than skipping
        // it.
        const std::size_t c = table.find(text[i]);
        if (c == std::string::npos)
            throw LumoError(InvalidCall, "Invalid procedure call or argument: '" +
                                             std::string(1, text[i]) +
                                             "' is not a character of the conversion table");
        // The key repeats: with a 3-character key, text position 4 uses key position 1.
        const std::size_t k = table.find(key[i % key.size()]);
        // A key character missing from the table produces no output for that position, so the
        // result gets shorter.
        if (k == std::string::npos) continue;
        // Adding TableSize keeps the unsigned difference from wrapping. With the built-in table,
        // text '1' (c=1) and key '3' (k=3) give table[2], which is '2'; text '3' with key '1'
        // gives table[90].
        result += table[(k + TableSize - c) % TableSize];
    }
    return result;
}

}  // namespace LumoBusiness63
