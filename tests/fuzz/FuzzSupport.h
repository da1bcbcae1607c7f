#pragma once

// Shared by the fuzz targets: a folder of the process's own for the files a reader is handed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace LumoFuzz {

//! A folder under the temporary folder, made once per process and removed at its exit.
inline const std::filesystem::path& WorkFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumo-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        static const struct Remove {
            std::filesystem::path path;
            ~Remove() {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } remove{pattern};
        return std::filesystem::path(pattern);
    }();
    return folder;
}

//! Writes the input to a file of the work folder and returns its path.
inline std::string WriteInput(const std::uint8_t* data, std::size_t size, const std::string& name) {
    const std::string path = (WorkFolder() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace LumoFuzz
