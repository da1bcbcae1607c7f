#pragma once

#include <string>
#include <vector>

#include "LumoBusiness63/data/Connection.h"

namespace LumoBusiness63::FailureInjection {

//! The start of the description of every injected failure.
inline constexpr const char* Text = "Injected failure";

//! For tests: from now on every connection this process opens (embedded engine and ODBC) has
//! its driver wrapped by a failure injector, which passes everything through until it is armed.
//! Call before the connections to be tested are opened.
void Install();

//! Arms the injector of the connection: the statements it sends to its driver from now on are
//! counted (queries, batches, procedure calls, row writes, the begin of a transaction and of a
//! savepoint, the release of a savepoint), and the failStatement-th of them (1 = the next one;
//! 0 = none) fails with a database error instead of running. With failCommit every commit fails
//! the same way, leaving the transaction open for the caller's rollback. Throws LumoError when
//! the connection was opened before Install.
void Arm(Connection& connection, int failStatement, bool failCommit = false);

//! Disarms the injector: everything passes through again.
void Disarm(Connection& connection);

//! The statements counted since Arm, the failing one included.
int StatementCount(Connection& connection);

//! Their texts (a row write as "a row write to <table>", the begin of a transaction as
//! "BEGIN TRANSACTION"), in the order they were sent.
const std::vector<std::string>& Statements(Connection& connection);

}  // namespace LumoBusiness63::FailureInjection
