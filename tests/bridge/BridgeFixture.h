#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Connection.h"

namespace LumoBusiness63::Testing {

using Grid = std::vector<std::vector<std::string>>;

//! A server folder of its own for each test, removed afterwards.
class ServerFolder {
  public:
    ServerFolder();
    ~ServerFolder();
    const std::filesystem::path& Path() const { return path_; }
    std::string ConnectionString(const std::string& catalog, bool create = true) const;

  private:
    std::filesystem::path path_;
};

//! Every row of a batch's result as text; NULL reads "NULL".
Grid Rows(Connection& connection, const std::string& sql);
//! The first value of a batch's result as text.
std::string Scalar(Connection& connection, const std::string& sql);

//! The job-creating procedure of the scheduled backup, line by line as the backup window writes
//! it, for a daily run at 08:05 from startDate (YYYYMMDD).
std::string BackupJobScript(const std::string& operatorName, const std::string& startDate);
//! The backup window's four commands in its transaction.
void ScheduleBackup(const std::shared_ptr<Connection>& db, const std::string& startDate);

//! A business database "Shop" with small tables made through the dialect itself.
class BridgeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    std::shared_ptr<Connection> Open(const std::string& catalog = "Shop");

    ServerFolder folder_;
    std::shared_ptr<Connection> db_;
};

}  // namespace LumoBusiness63::Testing
