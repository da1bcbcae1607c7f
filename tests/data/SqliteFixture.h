#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LumoBusiness63/data/Connection.h"
#include "support/TempDir.h"

namespace LumoTest {

//! A database file in a fresh folder, opened through the embedded engine.
class SqliteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        connection = LumoBusiness63::Connection::Open(ConnectionString());
    }

    std::string ConnectionString() const {
        return "Provider=SQLite;Data Source=" + dir.Path().string() +
               ";Initial Catalog=Shop;Create=yes";
    }

    //! Runs SQLite's own dialect straight on the engine (schema set-up for tests).
    void Native(const std::string& sql) { nativeConnection()->Execute(sql); }

    std::shared_ptr<LumoBusiness63::Connection> nativeConnection() {
        if (!native_)
            native_ = LumoBusiness63::Connection::Open(ConnectionString() + ";Dialect=SQLite");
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

}  // namespace LumoTest
