#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/FailureInjection.h"
#include "LumoBusiness63/data/Recordset.h"

namespace LumoTest {

//! The whole business database as one text: the schema, then every table's rows in key order
//! (the primary key's columns, else all columns from the first), read on a connection in SQLite's
//! own dialect.
inline std::string DatabaseDump(LumoBusiness63::Connection& native) {
    std::string dump;
    std::vector<std::string> tables;
    auto schema = native.Execute(
        "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, "
        "name");
    for (; !schema->Eof(); schema->MoveNext()) {
        dump += schema->GetValue(0).Text() + " " + schema->GetValue(1).Text() + ": " +
                schema->GetValue(2).Text() + "\n";
        if (schema->GetValue(0).Text() == "table") tables.push_back(schema->GetValue(1).Text());
    }
    for (const std::string& table : tables) {
        auto info = native.Execute("SELECT cid, pk FROM pragma_table_info('" + table +
                                   "') ORDER BY CASE WHEN pk > 0 THEN pk ELSE 1000 + cid END");
        std::string order;
        for (; !info->Eof(); info->MoveNext())
            order += (order.empty() ? "" : ", ") + std::to_string(info->GetValue(0).Whole() + 1);
        auto rows = native.Execute("SELECT * FROM \"" + table + "\" ORDER BY " + order);
        dump += "== " + table + "\n";
        if (!rows->Eof()) dump += rows->GetString(-1, "\t", "\n", "NULL");
    }
    return dump;
}

//! The lines only one of two dumps has (at most a few of each), "" when they are the same.
inline std::string DumpDifference(const std::string& before, const std::string& after) {
    auto lines = [](const std::string& text) {
        std::multiset<std::string> set;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            set.insert(text.substr(start, end - start));
            start = end + 1;
        }
        return set;
    };
    const auto a = lines(before), b = lines(after);
    std::vector<std::string> gone, added;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(added));
    std::string out;
    for (std::size_t i = 0; i < gone.size() && i < 5; ++i) out += "- " + gone[i] + "\n";
    for (std::size_t i = 0; i < added.size() && i < 5; ++i) out += "+ " + added[i] + "\n";
    if (out.empty() && before != after) out = "the same lines in another order\n";
    return out;
}

//! What one run of an operation under the failure injection ended with.
struct SweepRun {
    int failAt = 0;               //!< the statement that was made to fail
    std::string failedStatement;  //!< its text
};

//! A statement whose failure the operation passes over by design, and why.
struct PassedOver {
    std::string statementStart;  //!< the start of the statement's text
    std::string reason;
};

//! Runs the operation with the failure at statement 1, 2, ... of the connection (opened after
//! FailureInjection::Install); the operation tells whether it completed. After each run whose
//! failure fired and that did not complete, the database must be as before (the dump compares)
//! and checkFailure sees the run (to check what reached the operator). The sweep ends with the
//! counting run: the first that completes, either because its failure position lies past its
//! last statement or because the failure hit a statement that the operation passes over by
//! design, as must every statement after it. It returns the statement count of that run; the
//! database must then differ when the operation writes, or the sweep proved nothing.
inline int SweepEveryStatement(LumoBusiness63::Connection& connection,
                               const std::function<std::string()>& dump,
                               const std::function<bool()>& operation,
                               const std::function<void(const SweepRun&)>& checkFailure,
                               const std::vector<PassedOver>& passedOver = {}, bool writes = true,
                               int limit = 400) {
    namespace Injection = LumoBusiness63::FailureInjection;
    auto isPassedOver = [&](const std::string& statement) {
        return std::any_of(passedOver.begin(), passedOver.end(), [&](const PassedOver& p) {
            return statement.rfind(p.statementStart, 0) == 0;
        });
    };
    const std::string before = dump();
    for (int n = 1; n <= limit; ++n) {
        SCOPED_TRACE("failure at statement " + std::to_string(n));
        Injection::Arm(connection, n);
        const bool completed = operation();
        const std::vector<std::string> statements = Injection::Statements(connection);
        Injection::Disarm(connection);
        const bool fired = static_cast<int>(statements.size()) >= n;
        if (completed) {
            for (std::size_t k = fired ? n - 1 : statements.size(); k < statements.size(); ++k)
                EXPECT_TRUE(isPassedOver(statements[k]))
                    << "the operation completed past a failure at " << statements[k];
            if (writes) {
                EXPECT_NE(DumpDifference(before, dump()), "") << "the operation changed nothing";
            }
            return static_cast<int>(statements.size());
        }
        EXPECT_TRUE(fired) << "the operation failed without an injected failure";
        EXPECT_EQ(DumpDifference(before, dump()), "");
        checkFailure(SweepRun{n, fired ? statements[n - 1] : ""});
        if (::testing::Test::HasFatalFailure()) return -1;
    }
    ADD_FAILURE() << "the operation ran more than " << limit << " statements";
    return -1;
}

//! Runs the operation once with every commit failing: the database must stay as before.
inline void FailTheCommit(LumoBusiness63::Connection& connection,
                          const std::function<std::string()>& dump,
                          const std::function<bool()>& operation) {
    SCOPED_TRACE("failure at the commit");
    const std::string before = dump();
    LumoBusiness63::FailureInjection::Arm(connection, 0, /*failCommit=*/true);
    EXPECT_FALSE(operation()) << "the operation completed although its commit failed";
    LumoBusiness63::FailureInjection::Disarm(connection);
    EXPECT_EQ(DumpDifference(before, dump()), "");
}

}  // namespace LumoTest
