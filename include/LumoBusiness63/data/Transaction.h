#pragma once

#include "LumoBusiness63/data/Connection.h"

namespace LumoBusiness63 {

//! One transaction on a connection for the life of a scope: begun by the constructor, written by
//! an explicit Commit, rolled back by the destructor otherwise. When the connection already has a
//! transaction open, the guard opens a savepoint inside it instead: Commit then keeps the writes
//! for the outer transaction to commit or roll back, and the destructor undoes only the writes
//! made since the guard began.
//!     Transaction trans(Session().Db());
//!     ...statements...
//!     trans.Commit();
class Transaction {
  public:
    //! Begins the transaction or the savepoint; a failure reaches the caller and leaves nothing
    //! to roll back.
    explicit Transaction(Connection& connection) : connection_(&connection) {
        if (connection.InTransaction()) {
            level_ = connection.BeginSavepoint();
        } else {
            connection.BeginTrans();
            level_ = 1;
        }
    }
    //! Rolls back unless committed; never throws (a rollback that fails is passed over, the
    //! engine then has ended the transaction itself).
    ~Transaction() {
        if (!open_) return;
        try {
            if (IsSavepoint())
                connection_->RollbackToSavepoint(level_);
            else
                connection_->RollbackTrans();
        } catch (...) {
            // A destructor must not throw, and the failure that unwinds is the one to report.
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    //! Commits the transaction, or releases the savepoint into the outer transaction. A failure
    //! reaches the caller; the destructor then rolls back.
    void Commit() {
        if (IsSavepoint())
            connection_->ReleaseSavepoint(level_);
        else
            connection_->CommitTrans();
        open_ = false;
    }

    //! Whether the guard runs inside a transaction that was open before it.
    bool IsSavepoint() const { return level_ > 1; }

  private:
    Connection* connection_;
    int level_ = 0;  // the connection's transaction level the guard opened
    bool open_ = true;
};

//! One read snapshot on a connection while held: Hold begins it (on the embedded engine, outside
//! a transaction; elsewhere nothing happens and the statements run as before), Release and the
//! destructor end it. Hold it only over statements that read, and release it before anything
//! that may write through the connection or let other code run (a host's callback, a message).
class ReadSnapshot {
  public:
    explicit ReadSnapshot(Connection& connection) : connection_(&connection) {}
    ~ReadSnapshot() { Release(); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    void Hold() {
        if (!held_) held_ = connection_->BeginReadSnapshot();
    }
    void Release() noexcept {
        if (!held_) return;
        held_ = false;
        connection_->EndReadSnapshot();
    }

  private:
    Connection* connection_;
    bool held_ = false;
};

}  // namespace LumoBusiness63
