// What shown workbooks leave in the temporary folder, checked across a real process that ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The path the helper printed for its shown workbook, or "" when it failed.
std::string ShowOneWorkbookIn(const fs::path& temp) {
    const std::string command = "TMPDIR='" + temp.string() + "' " SHOW_ONE_WORKBOOK_PATH " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    std::array<char, 1024> buffer{};
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << output;
        return {};
    }
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

fs::path FolderAged(const fs::path& temp, const std::string& name, std::chrono::hours age) {
    const fs::path folder = temp / name;
    fs::create_directory(folder);
    std::ofstream(folder / "Sheet1.xlsx") << "x";
    fs::last_write_time(folder, fs::file_time_type::clock::now() - age);
    return folder;
}

// The spreadsheet application reads a shown workbook after the export returns, so its folder
// cannot go at once; it goes when the process ends. What a process that did not end normally
// left behind goes at a later run, once it is a day old; younger folders may still be in use.
TEST(ExportFolders, ShownWorkbooksLeaveNoFoldersBehind) {
    using namespace std::chrono_literals;
    LumoTest::TempDir temp;
    const fs::path stale = FolderAged(temp.Path(), "lumo-export-Stale1", 25h);
    const fs::path recent = FolderAged(temp.Path(), "lumo-export-Young1", 2h);
    const fs::path foreign = FolderAged(temp.Path(), "other-Stale1", 48h);

    const fs::path shown = ShowOneWorkbookIn(temp.Path());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.parent_path().parent_path(), temp.Path());
    EXPECT_FALSE(fs::exists(shown.parent_path()));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(foreign));
}

}  // namespace
