#pragma once

#include <cstdint>
#include <string>

namespace LumoBusiness63 {

//! Root keys, numbered as the platform numbers their handles.
enum class RegistryRoot : std::uint32_t {
    ClassesRoot = 0x80000000,
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
    Users = 0x80000003,
    CurrentConfig = 0x80000005,
};

//! The registry file: $QORM_REGISTRY, else /etc/qorm/registry.reg. It is written in the style of
//! a registry export ("[HKEY_LOCAL_MACHINE\Software\QORM\CNString]" then "\"Catalog\"=\"Shop\""),
//! UTF-16 or UTF-8 with a byte-order mark, or in the code page (GBK by default) without one.
std::string RegistryFilePath();

//! A value of a key (subKeyPath with "\" between its parts, names without regard to case; an
//! empty valueName is the key's default value): strings (REG_SZ, REG_EXPAND_SZ) up to the first
//! NUL and unexpanded, dwords in decimal, anything else "". Every failure - no file, no key, no
//! value, a value of 1024 code-page bytes or more - gives "".
std::string ReadRegistry(RegistryRoot root, const std::string& subKeyPath,
                         const std::string& valueName);

}  // namespace LumoBusiness63
