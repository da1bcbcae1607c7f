// The benchmarks' scratch folders in the temporary folder: made empty, and removed when the
// program ends (a large demo database takes 200 MB).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace LumoBench {

//! <temp>/<name>, emptied and made; removed with everything in it when the program exits.
inline std::filesystem::path FreshFolder(const std::string& name) {
    static std::vector<std::filesystem::path> made;
    // Registered after `made` exists, so it runs before `made` goes.
    static const bool removing = [] {
        std::atexit([] {
            for (const auto& folder : made) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
        return true;
    }();
    (void)removing;
    const auto folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    made.push_back(folder);
    return folder;
}

}  // namespace LumoBench
