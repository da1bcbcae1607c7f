/*
 * Builds the demo SQLite business database. Generate runs the writing steps in a fixed order
 * inside one transaction, with each step reading what earlier steps left in the shared
 * DemoContext, such as the goods used by boxes, labels and bills. CreateDemoDatabase deletes any
 * old file first and deletes the partial file if generation throws. CopySmallDemoDatabase builds
 * the small database once per process in a temporary folder and copies it from then on.
 */
#include "DemoDatabase.h"

#include <sqlite3.h>

#include <mutex>

#include "DemoGenerator.h"
#include "DemoSchema.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

namespace LumoBusiness63::DemoData {

namespace {

// Values follow the ScaleCounts field order, from goods to bigOrder. A value outside the enum
// falls back to Small.
ScaleCounts CountsOf(Scale scale) {
    switch (scale) {
        case Scale::Small:
            return {40, 5, 5, 10, 60, 60, 4, 10, 10, 2, 5, false};
        case Scale::Large:
            return {20000, 60, 30, 300, 200000, 100000, 4, 3000, 5000, 10, 40, true};
    }
    return CountsOf(Scale::Small);
}

// ANALYZE runs after the commit. The journal mode is set back to DELETE so that later connections
// do not find it switched off.
void Generate(SqliteConnection& connection, Scale scale) {
    // A file being built from nothing needs no rollback journal and no syncing.
    connection.RunNative("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    connection.RunNative("BEGIN");
    connection.RunNative(SchemaSql());
    DemoContext context(connection.Handle(), CountsOf(scale));
    WriteDictionaries(context);
    WritePartnersAndRights(context);
    WriteGoods(context);
    WriteBoxes(context);
    WriteLabels(context);
    WriteBills(context);
    WriteStockAndCredit(context);
    WriteMaintenance(context);
    connection.RunNative("COMMIT");
    connection.RunNative("ANALYZE; PRAGMA journal_mode=DELETE;");
}

// Errors are ignored, so missing files are fine.
void RemoveDatabaseFile(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    // A write-ahead log left beside the file would be read into the next database of that name.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        std::filesystem::remove(path.string() + suffix, ignored);
}

// The small database built once per process, removed with its folder at exit.
class SmallTemplate {
  public:
    const std::filesystem::path& Path() {
        // Only the first caller builds the template. If the lambda throws, std::call_once leaves
        // the flag unset and a later call tries again. mkdtemp replaces the XXXXXX in pattern in
        // place.
        std::call_once(built_, [this] {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "lumo-demo-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                throw LumoError(ErrorNumber::DatabaseError,
                                "Cannot create a folder for the demo database template");
            folder_ = pattern;
            path_ = CreateDemoDatabase(folder_, "DemoTemplate", Scale::Small);
        });
        return path_;
    }
    // Runs at static destruction and removes the folder along with the template.
    ~SmallTemplate() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

  private:
    std::once_flag built_;
    std::filesystem::path folder_, path_;
};

}  // namespace

std::filesystem::path CreateDemoDatabase(const std::filesystem::path& serverFolder,
                                         const std::string& catalog, Scale scale) {
    const std::filesystem::path path = serverFolder / (catalog + ".db");
    RemoveDatabaseFile(path);
    try {
        SqliteConnection connection(path.string(), serverFolder.string(), catalog,
                                    /*nativeDialect=*/true);
        Generate(connection, scale);
    } catch (...) {
        RemoveDatabaseFile(path);
        throw;
    }
    return path;
}

std::filesystem::path CopySmallDemoDatabase(const std::filesystem::path& serverFolder,
                                            const std::string& catalog) {
    // A function-local static is initialised once, even across threads, and destroyed at exit. The
    // target is removed first because copy_file fails on an existing file by default.
    static SmallTemplate small;
    const std::filesystem::path path = serverFolder / (catalog + ".db");
    RemoveDatabaseFile(path);
    std::filesystem::copy_file(small.Path(), path);
    return path;
}

std::string DemoConnectionString(const std::filesystem::path& serverFolder,
                                 const std::string& catalog) {
    return "Provider=SQLite;Data Source=" + serverFolder.string() + ";Initial Catalog=" + catalog;
}

Scale ParseScale(const std::string& text) {
    // Case-insensitive: "Small" and "LARGE" are accepted too.
    if (EqualsNoCase(text, "small")) return Scale::Small;
    if (EqualsNoCase(text, "large")) return Scale::Large;
    throw LumoError(ErrorNumber::InvalidArgument,
                    "Unknown demo database scale '" + text + "' (small or large)");
}

}  // namespace LumoBusiness63::DemoData
