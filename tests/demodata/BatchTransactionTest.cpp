// The record set's batch and the transaction guard on a demo business database: a batch inside
// the caller's transaction runs in a savepoint of it, so that a failure there undoes the batch
// alone and the connection always knows whether a transaction is open.
#include "DemoFixture.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Transaction.h"

using namespace LumoBusiness63;

namespace {

class BatchTransaction : public LumoTest::DemoDatabaseTest {
  protected:
    //! The colour IDs in order, as one text.
    std::string Colours() {
        return Scalar(
                   "SELECT group_concat(ColorID || '=' || IFNULL(Color, ''), ',') FROM (SELECT * "
                   "FROM DictColor ORDER BY ColorID)")
            .Text();
    }

    //! A batch that renames the first colour and adds "Z8"; with a clash it also adds a second
    //! row with the first colour's key, which the engine refuses after the other rows are written.
    std::shared_ptr<Recordset> ColourBatch(bool clash) {
        auto rs = std::make_shared<Recordset>();
        rs->Open("SELECT * FROM DictColor ORDER BY ColorID", connection, CursorType::Static,
                 LockType::BatchOptimistic);
        const std::string first = rs->Collect("ColorID").Text();
        rs->Collect("Color", Value(std::string("改名")));
        rs->AddNew();
        rs->Collect("ColorID", Value(std::string("Z8")));
        rs->Collect("Color", Value(std::string("新色")));
        rs->Update();
        if (clash) {
            rs->AddNew();
            rs->Collect("ColorID", Value(first));
            rs->Update();
        }
        return rs;
    }

    long long Units() {
        return Scalar("SELECT COUNT(*) FROM DictMUnit WHERE MUnit = '箱'").Whole();
    }
};

TEST_F(BatchTransaction, AFailedBatchInsideATransactionUndoesOnlyItsOwnRows) {
    const std::string before = Colours();
    auto rs = ColourBatch(/*clash=*/true);
    connection->BeginTrans();
    connection->Execute("INSERT INTO DictMUnit (MUnit) VALUES ('箱')");
    EXPECT_THROW(rs->UpdateBatch(), LumoError);
    // The caller's transaction is still open, with its own write and nothing of the batch.
    ASSERT_TRUE(connection->InTransaction());
    EXPECT_EQ(connection->TransactionLevel(), 1);
    connection->CommitTrans();
    EXPECT_EQ(Units(), 1);
    EXPECT_EQ(Colours(), before);
}

TEST_F(BatchTransaction, AFailedBatchWithoutATransactionWritesNothing) {
    const std::string before = Colours();
    auto rs = ColourBatch(/*clash=*/true);
    EXPECT_THROW(rs->UpdateBatch(), LumoError);
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(Colours(), before);
    // No transaction is left behind and the changes are still pending: mended, they are written.
    rs->MoveLast();
    rs->Delete();
    rs->UpdateBatch();
    EXPECT_NE(Colours().find("Z8=新色"), std::string::npos) << Colours();
}

TEST_F(BatchTransaction, ABatchInsideATransactionGoesWithItsRollback) {
    const std::string before = Colours();
    auto rs = ColourBatch(/*clash=*/false);
    connection->BeginTrans();
    rs->UpdateBatch();
    EXPECT_EQ(connection->TransactionLevel(), 1);
    connection->RollbackTrans();
    EXPECT_EQ(Colours(), before);
}

TEST_F(BatchTransaction, NestedGuardsCommitIntoTheOuterTransaction) {
    {
        Transaction outer(*connection);
        EXPECT_FALSE(outer.IsSavepoint());
        connection->Execute("INSERT INTO DictMUnit (MUnit) VALUES ('箱')");
        {
            Transaction inner(*connection);
            EXPECT_TRUE(inner.IsSavepoint());
            EXPECT_EQ(connection->TransactionLevel(), 2);
            connection->Execute("DELETE FROM DictMUnit WHERE MUnit = '箱'");
        }  // not committed: back to its savepoint
        {
            Transaction inner(*connection);
            connection->Execute("INSERT INTO DictMUnit (MUnit) VALUES ('包')");
            inner.Commit();
        }
        EXPECT_EQ(connection->TransactionLevel(), 1);
        outer.Commit();
    }
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(Units(), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DictMUnit WHERE MUnit = '包'").Whole(), 1);
}

// A ROLLBACK sent as text inside a savepoint ends the whole transaction: the savepoint's writes
// are gone, which its commit reports, and the guards unwind without a further error.
TEST_F(BatchTransaction, ASavepointWhoseTransactionEndedUnderItReportsItsWritesGone) {
    Transaction outer(*connection);
    Transaction inner(*connection);
    connection->Execute("INSERT INTO DictMUnit (MUnit) VALUES ('箱')");
    connection->Execute("ROLLBACK TRANSACTION");
    EXPECT_EQ(connection->TransactionLevel(), 0);
    EXPECT_THROW(inner.Commit(), LumoError);
    EXPECT_EQ(Units(), 0);
}

}  // namespace
