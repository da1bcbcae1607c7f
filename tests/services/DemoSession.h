#pragma once

#include "LumoBusiness63/SessionContext.h"
#include "demodata/DemoFixture.h"

namespace LumoTest {

//! A fresh small demo database as the session's connection, operator 001.
class DemoSessionTest : public DemoDatabaseTest {
  protected:
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        LumoBusiness63::ResetSession();
        LumoBusiness63::Session().connection = connection;
        LumoBusiness63::Session().operatorNo = LumoBusiness63::DemoData::Sample::Operator;
    }
    void TearDown() override { LumoBusiness63::ResetSession(); }

    //! Runs SQLite's own dialect on the database (test set-up).
    void Native(const std::string& sql) { native->Execute(sql); }
};

}  // namespace LumoTest
