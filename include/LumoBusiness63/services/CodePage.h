#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace LumoBusiness63 {

//! The ANSI code page that settings files, collector and import files and byte widths use:
//! the iconv name in LUMO_CODEPAGE, "GBK" when that is unset or empty.
std::string CodePageName();

//! What to do with a character that the target encoding cannot hold.
enum class Unmappable { Substitute, Fail };

//! UTF-8 text in the code page's bytes. Characters the code page lacks become "?" (or throw
//! LumoError 5 with Unmappable::Fail); an unknown code page name throws LumoError 5.
std::string ToCodePage(std::string_view text, Unmappable unmappable = Unmappable::Substitute);
//! Code-page bytes as UTF-8 text; bytes that form no character become "?".
std::string FromCodePage(std::string_view bytes);
//! Bytes in the named code page (an iconv name) as UTF-8 text; bytes that form no character
//! become "?". An unknown name throws LumoError 5.
std::string FromNamedCodePage(std::string_view bytes, const std::string& codePage);

//! The length of a text in code-page bytes (a Chinese character is 2 in GBK).
std::size_t CodePageLength(std::string_view text);

//! UTF-8 text as UTF-16LE bytes without a byte-order mark, and back.
std::string ToUtf16Le(std::string_view text);
std::string FromUtf16Le(std::string_view bytes);

}  // namespace LumoBusiness63
