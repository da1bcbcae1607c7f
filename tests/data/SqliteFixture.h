#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "LumoBusiness63/data/Connection.h"
#include "support/TempDir.h"

namespace LumoTest {

//! The driver a database test goes through.
enum class DriverKind { Embedded, Odbc };

//! The SQLite ODBC driver (libsqliteodbc); "" when it is not installed.
inline std::string SqliteOdbcDriverPath() {
    for (const char* candidate : {
#ifdef LUMO_SQLITE_ODBC_DRIVER
             LUMO_SQLITE_ODBC_DRIVER,
#endif
             "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
             "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so",
             "/usr/lib64/libsqlite3odbc.so", "/usr/local/lib/libsqlite3odbc.so"})
        if (std::filesystem::exists(candidate)) return candidate;
    return {};
}

//! A database file in a fresh folder, opened through the embedded engine; DriverFixture opens
//! the same file through the ODBC driver instead.
class SqliteFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Kind() == DriverKind::Odbc && SqliteOdbcDriverPath().empty())
            GTEST_FAIL() << "libsqliteodbc is not installed (./run setup installs it)";
        connection = LumoBusiness63::Connection::Open(ConnectionString());
    }

    virtual DriverKind Kind() const { return DriverKind::Embedded; }

    std::string DatabaseFile() const { return (dir.Path() / "Shop.db").string(); }

    //! The string the connection under test was opened with.
    std::string ConnectionString() const {
        if (Kind() == DriverKind::Odbc)
            return "Driver=" + SqliteOdbcDriverPath() + ";Database=" + DatabaseFile();
        return EmbeddedConnectionString();
    }

    std::string EmbeddedConnectionString() const {
        return "Provider=SQLite;Data Source=" + dir.Path().string() +
               ";Initial Catalog=Shop;Create=yes";
    }

    //! Runs SQLite's own dialect straight on the engine (schema set-up for tests).
    void Native(const std::string& sql) { nativeConnection()->Execute(sql); }

    std::shared_ptr<LumoBusiness63::Connection> nativeConnection() {
        if (!native_)
            native_ =
                LumoBusiness63::Connection::Open(EmbeddedConnectionString() + ";Dialect=SQLite");
        return native_;
    }

    //! A second, independent look at the database file.
    long long Scalar(const std::string& sql) {
        auto rs = nativeConnection()->Execute(sql);
        return rs->GetValue(0).Whole();
    }

    TempDir dir;
    std::shared_ptr<LumoBusiness63::Connection> connection;

  private:
    std::shared_ptr<LumoBusiness63::Connection> native_;
};

//! The same tests through each driver: derive, write TEST_P, and instantiate the suite with
//! LUMO_ON_EVERY_DRIVER(Suite).
class DriverFixture : public SqliteFixture, public ::testing::WithParamInterface<DriverKind> {
  protected:
    DriverKind Kind() const override { return GetParam(); }
};

inline std::string DriverName(const ::testing::TestParamInfo<DriverKind>& info) {
    return info.param == DriverKind::Odbc ? "Odbc" : "Embedded";
}

}  // namespace LumoTest

#define LUMO_ON_EVERY_DRIVER(suite)                                                    \
    INSTANTIATE_TEST_SUITE_P(                                                          \
        Drivers, suite,                                                                \
        ::testing::Values(LumoTest::DriverKind::Embedded, LumoTest::DriverKind::Odbc), \
        LumoTest::DriverName)
