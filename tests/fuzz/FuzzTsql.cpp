// The T-SQL bridge on a fresh copy of the small demo database: every batch either runs or is
// refused with a LumoError; it never crashes or loops. Batches that name BACKUP or RESTORE are
// lexed and parsed without running, so that no input writes files outside the fuzzer's folder;
// so are those that call p_AlterSizeCol, which rewrites every size table of the database and
// takes its time by design.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DemoDatabase.h"
#include "FuzzSupport.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "TsqlLexer.h"
#include "TsqlParser.h"

using namespace LumoBusiness63;

namespace {

bool OnlyParsed(const Tsql::LexResult& lex) {
    for (const Tsql::Token& token : lex.tokens) {
        if (token.kind != Tsql::TokenKind::Word) continue;
        const std::string word = ToLowerAscii(std::string(Tsql::TokenText(lex.source, token)));
        if (word == "backup" || word == "restore" || word == "p_altersizecol") return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const Tsql::LexResult lex = Tsql::Lex(text);
        if (OnlyParsed(lex)) {
            (void)Tsql::Parse(lex);
            return 0;
        }
    } catch (const LumoError&) {
        return 0;  // the driver refuses what the lexer refuses
    }
    const auto folder = LumoFuzz::WorkFolder() / "server";
    std::filesystem::create_directories(folder);
    DemoData::CopySmallDemoDatabase(folder, "Shop");
    try {
        auto connection = Connection::Open(DemoData::DemoConnectionString(folder, "Shop"));
        connection->CommandTimeout(5);
        connection->Execute(text);
    } catch (const LumoError&) {
    }
    return 0;
}
