#pragma once

#include <string>
#include <string_view>

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! The folder that holds the library's own file, with a trailing "/". LUMO_LIBRARY_PATH
//! overrides it (tests, the demo host).
std::string GetLibraryPath();

//! A new GUID as 8-4-4-16 upper-case hexadecimal digits (35 characters); "" when the system
//! gives no random bytes.
std::string GUID();
//! The first 10 digits of a new GUID, after "##" when withPrefix is set (a global temporary
//! table name); without it a plain name for temporary files.
std::string NewShortId(bool withPrefix);

//! The path itself when it exists; otherwise the entry of its folder whose name matches without
//! regard to case; otherwise the path unchanged. Every file the library reads or writes by a
//! fixed name goes through here.
std::string ResolveFileName(const std::string& path);
//! True when a regular file matches the path (exact name first, else without regard to case).
bool FileExists(const std::string& path);
//! Creates the folder (one level) unless a folder of that name exists. Throws LumoError 76 when
//! the parent folder is missing, 75 when the folder cannot be created.
void EnsureFolder(const std::string& path);

//! Time-out of WaitForProcess that never ends.
inline constexpr long InfiniteWait = -1;
//! Waits until the process ends or the time-out (milliseconds) passes; true unless the wait
//! itself failed (no such process). A time-out also gives true. The process is not reaped.
bool WaitForProcess(long processId, long timeoutMs);

//! The first n code-page bytes of the text, as text. A double-byte character that would be cut
//! in two is left out whole. Throws LumoError 5 for a negative n.
std::string LeftBytes(std::string_view text, long n);
//! The trimmed text (null counts as empty) right-aligned to width code-page bytes with the first
//! character of pad. Throws LumoError 5 when the text is longer than the width or pad is empty.
std::string PadLeftBytes(const Value& text, long width, std::string_view pad);

}  // namespace LumoBusiness63
