#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/counteract/BillCounteract.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "demodata/DemoFixture.h"

namespace LumoTest {

//! One row of a table: column name to its value.
using RowValues = std::map<std::string, LumoBusiness63::Value>;

//! The sample bills the counteract tests use: an order (with pm-detail lines) and a renotice
//! (a type without them).
LumoBusiness63::CounteractTables OrderTables(const std::string& billID = "A01000005");
LumoBusiness63::CounteractTables RenoticeTables(const std::string& billID = "R01000002");

//! A fresh small demo database as the session's connection, operator 001 in zone 01, and a
//! scripted UI service.
class CounteractTest : public DemoDatabaseTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    //! Runs SQLite's own dialect on the database (test set-up).
    void Native(const std::string& sql) { native->Execute(sql); }
    //! Rows of a native query, in the query's order.
    std::vector<RowValues> NativeRows(const std::string& sql);
    //! Every table of the database, row by row, as one text.
    std::string Snapshot();
    //! True when the temporary table exists on the session connection.
    bool TempTableExists(const std::string& name);

    //! A writer of the chosen-goods table that picks the given goods numbers.
    static LumoBusiness63::BillCounteract::ChosenGoodsWriter Choosing(
        std::vector<std::string> goods);

    std::shared_ptr<LumoBusiness63::ScriptedUi> ui;
    std::shared_ptr<LumoBusiness63::UiService> oldUi;
};

}  // namespace LumoTest
