#pragma once

#include <cstddef>
#include <string>

namespace LumoBusiness63 {

//! Section that WriteIni and ReadIni use when none is given.
inline constexpr const char* DefaultIniSection = "Setup";
//! File (in the library's folder) that WriteIni and ReadIni use when none is given.
inline constexpr const char* DefaultIniFile = "Qorm.ini";

//! Longest value ReadIni returns, in code-page bytes.
inline constexpr std::size_t IniValueLimit = 254;

//! Writes key=value into the section of a private profile file in the code page, creating the
//! file, the section (at the end of the file) or the key (at the end of its section) as needed;
//! lines end in CR LF. An empty section means "Setup", an empty file "Qorm.ini" in the library's
//! folder. False when the file cannot be written (for instance a missing folder).
bool WriteIni(const std::string& value, const std::string& key, const std::string& section = {},
              const std::string& file = {});

//! The value of the key in the section, as the private profile API reads it: names without
//! regard to case, blanks around names and values ignored, one pair of enclosing quotes removed,
//! the first of duplicate keys and sections, comments (";" keys) skipped, at most 254 code-page
//! bytes. "" when the file, section or key is absent. Same defaults as WriteIni.
std::string ReadIni(const std::string& key, const std::string& section = {},
                    const std::string& file = {});

}  // namespace LumoBusiness63
