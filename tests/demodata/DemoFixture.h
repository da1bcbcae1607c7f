#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DemoDatabase.h"
#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/data/Connection.h"

namespace LumoTest {

//! A folder under the system's temporary folder, removed with its content.
class DemoFolder {
  public:
    DemoFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumo-demodata-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~DemoFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

//! A fresh copy of the small demo database, opened as the library opens it and, for checks
//! written in SQLite's own dialect, a second time natively.
class DemoDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LumoBusiness63::DemoData::CopySmallDemoDatabase(folder.Path(), "Shop");
        connection = LumoBusiness63::Connection::Open(ConnectionString());
        native = LumoBusiness63::Connection::Open(ConnectionString() + ";Dialect=SQLite");
    }

    std::string ConnectionString() const {
        return LumoBusiness63::DemoData::DemoConnectionString(folder.Path(), "Shop");
    }

    //! The first column of the first row of a native query.
    LumoBusiness63::Value Scalar(const std::string& sql) {
        auto rs = native->Execute(sql);
        return rs->GetValue(0);
    }

    //! A stored-procedure command on the session connection.
    std::unique_ptr<LumoBusiness63::Command> Procedure(const std::string& name) {
        auto command = std::make_unique<LumoBusiness63::Command>();
        command->SetActiveConnection(connection);
        command->SetCommandText(name);
        command->SetCommandType(LumoBusiness63::CommandType::StoredProc);
        return command;
    }

    DemoFolder folder;
    std::shared_ptr<LumoBusiness63::Connection> connection;
    std::shared_ptr<LumoBusiness63::Connection> native;
};

}  // namespace LumoTest
