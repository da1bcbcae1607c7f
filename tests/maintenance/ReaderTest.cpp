// The Access reader on a real Access file written by Access itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/maintenance/UpdatePackage.h"

using namespace LumoBusiness63;

namespace {
// ../shared/fixtures/mdb/users.mdb from the project's root; a worktree finds it further up.
std::filesystem::path FindFixture() {
    const std::filesystem::path relative = "shared/fixtures/mdb/users.mdb";
    // Starts at the parent of the source directory and climbs; the root_path check ends the loop
    // at the filesystem root.
    for (auto folder = std::filesystem::path(LUMO_SOURCE_DIR).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
        if (std::filesystem::exists(folder / relative)) return folder / relative;
        if (folder == folder.root_path()) break;
    }
    // When no folder has the file, the plain relative path is used, so the skip message still
    // names a path.
    return std::filesystem::path(LUMO_SOURCE_DIR) / ".." / relative;
}
// Resolved once, when the test binary starts.
const std::filesystem::path Fixture = FindFixture();
}  // namespace

TEST(AccessReader, ReadsTheUsersTableAsMdbExportShowsIt) {
    // The test is skipped rather than failed when the shared fixture is absent.
    if (!std::filesystem::exists(Fixture))
        GTEST_SKIP() << "the shared Access fixture is missing: " << Fixture;
    const PackageTable t = ReadAccessTable(Fixture.string(), "Users");
    EXPECT_EQ(t.columns, (std::vector<std::string>{"UserId", "UserName", "UserSex", "UserBirthday",
                                                   "UserMarried"}));
    ASSERT_EQ(t.rows.size(), 3u);
    struct Expected {
        int id;
        const char *name, *sex, *birthday;
        int married;
    };
    const Expected expected[] = {{1, "Nuintun", "Male", "1989-01-25", 1},
                                 {2, "Angela", "Female", "1988-12-18", 0},
                                 {3, "张三", "男", "1986-12-18", 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.rows[i][0].Whole(), expected[i].id);
        EXPECT_EQ(t.rows[i][1].Text(), expected[i].name);
        EXPECT_EQ(t.rows[i][2].Text(), expected[i].sex);
        // Birthdays must come back as dates, not text.
        ASSERT_TRUE(t.rows[i][3].IsDate()) << t.rows[i][3].Text();
        EXPECT_EQ(t.rows[i][3].AsDate().DateText(), expected[i].birthday);
        EXPECT_EQ(t.rows[i][4].Whole(), expected[i].married);
    }
    // The real Access file is not taken for an SQLite package.
    EXPECT_FALSE(IsSqliteFile(Fixture.string()));
}

TEST(AccessReader, MissingTableOrFileIsAnError) {
    if (!std::filesystem::exists(Fixture))
        GTEST_SKIP() << "the shared Access fixture is missing: " << Fixture;
    EXPECT_THROW(ReadAccessTable(Fixture.string(), "UpDateScript"), LumoError);
    // users.mdb has no UpDateScript table, so reading the pending scripts fails as well.
    EXPECT_THROW(ReadPendingScripts(Fixture.string(), 0), LumoError);
    EXPECT_THROW(ReadAccessTable("/nonexistent/UpdateDB.MDB", "UpDateScript"), LumoError);
}
