/*
 * A fresh folder under the system temporary folder, created by mkdtemp, which fills in the XXXXXX
 * with a unique name. A failure to create it throws std::runtime_error. The destructor removes the
 * folder and everything in it, and any removal error is ignored. Copying is deleted so that only
 * one object ever removes the folder.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace LumoTest {

//! A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumo-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace LumoTest
