#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63::Tsql {

enum class TokenKind : std::uint8_t {
    End,
    Word,            //!< keyword or plain identifier (also #temp names)
    QuotedName,      //!< [name] or "name"
    Variable,        //!< @name
    SystemVariable,  //!< @@name
    String,          //!< 'text' or N'text'
    Number,
    Symbol,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::int32_t literal = -1;  //!< slot in LexResult::literals for String and Number
};

enum class LiteralKind : std::uint8_t { Text, UnicodeText, Integer, Decimal, Float };

struct Literal {
    LiteralKind kind = LiteralKind::Text;
    Value value;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

//! A batch cut into tokens. The skeleton is the text with every literal replaced by a marker of
//! its kind, so that batches differing only in literal values share it.
struct LexResult {
    std::string_view source;
    std::vector<Token> tokens;  //!< always ends with an End token
    std::vector<Literal> literals;
    std::string skeleton;
};

//! Throws LumoError for an unclosed quote, bracket or comment.
LexResult Lex(std::string_view text);

//! The literals of a batch and its skeleton, without keeping the tokens (the cached path).
void LexLiterals(std::string_view text, std::vector<Literal>& literals, std::string& skeleton);

std::string_view TokenText(std::string_view source, const Token& token);
//! The name a Word or QuotedName token stands for, quotes removed.
std::string TokenName(std::string_view source, const Token& token);

bool IsIdentifierStart(unsigned char c);
bool IsIdentifierPart(unsigned char c);

}  // namespace LumoBusiness63::Tsql
