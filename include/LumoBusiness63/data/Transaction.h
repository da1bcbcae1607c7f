#pragma once

#include "LumoBusiness63/data/Connection.h"

namespace LumoBusiness63 {

//! One transaction on a connection for the life of a scope: begun by the constructor, written by
//! an explicit Commit, rolled back by the destructor otherwise.
//!     Transaction trans(Session().Db());
//!     ...statements...
//!     trans.Commit();
class Transaction {
  public:
    //! Begins the transaction; a failure reaches the caller and leaves nothing to roll back.
    explicit Transaction(Connection& connection) : connection_(&connection) {
        connection.BeginTrans();
    }
    //! Rolls back unless committed; never throws (a rollback that fails is passed over, the
    //! engine then has ended the transaction itself).
    ~Transaction() {
        if (!open_) return;
        try {
            connection_->RollbackTrans();
        } catch (...) {
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    //! Commits. A failure reaches the caller; the destructor then rolls back.
    void Commit() {
        connection_->CommitTrans();
        open_ = false;
    }

  private:
    Connection* connection_;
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
