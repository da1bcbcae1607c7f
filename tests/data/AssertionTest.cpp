// Programmer errors stop the program with a report of where and why, in every build type.
#include <gtest/gtest.h>

#include "LumoBusiness63/data/Assert.h"
#include "LumoBusiness63/data/Connection.h"
#include "SqliteFixture.h"

using namespace LumoBusiness63;

namespace {

// EXPECT_DEATH runs the statement in a child process. The report must carry the file, the line,
// the condition's text and the built message, here "2 given". The true assertion after it must not
// stop the program.
TEST(AssertionDeathTest, ReportsFileLineConditionAndMessage) {
    const int rows = 2;
    EXPECT_DEATH(LUMO_ASSERT(rows == 3, "a row per size, " + std::to_string(rows) + " given"),
                 "AssertionTest\\.cpp:[0-9]+: assertion failed: rows == 3: a row per size, 2 "
                 "given");
    LUMO_ASSERT(rows == 2, "never shown");
}

using SavepointDeathTest = LumoTest::SqliteFixture;

TEST_F(SavepointDeathTest, ReleasingAnOuterSavepointBeforeAnInnerOneStopsTheProgram) {
    // Going by the expected message, the transaction is level 1, so the outer savepoint is level 2
    // and the inner one level 3.
    connection->BeginTrans();
    const int outer = connection->BeginSavepoint();
    connection->BeginSavepoint();
    EXPECT_DEATH(connection->ReleaseSavepoint(outer),
                 "Connection\\.cpp:[0-9]+: assertion failed: .*: savepoints are released "
                 "innermost first \\(releasing level 2 of 3\\)");
    // The program stopped only in the death test's child, so the parent still has its transaction
    // open and rolls it back.
    connection->RollbackTrans();
}

}  // namespace
