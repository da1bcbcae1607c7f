// Two processes on one business database of the embedded engine: counteracts under the same
// bill-number prefix never share a number and are never lost; a refused one tells the operator to
// try again and leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "LumoBusiness63/counteract/BillCounteract.h"
#include "LumoBusiness63/data/LumoError.h"
#include "demodata/DemoFixture.h"

namespace {

//! A worker process started at once; Lines() waits for its end and gives what it printed.
class Worker {
  public:
    explicit Worker(const std::string& arguments)
        : pipe_(popen((std::string(COUNTERACT_WORKER) + " " + arguments + " 2>&1").c_str(), "r")) {}
    ~Worker() {
        if (pipe_) pclose(pipe_);
    }
    //! The next line printed, waiting for it; empty at the end.
    std::string NextLine() {
        char buffer[4096];
        if (!pipe_ || !fgets(buffer, sizeof buffer, pipe_)) return {};
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return line;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (std::string line = NextLine(); !line.empty(); line = NextLine()) lines.push_back(line);
        return lines;
    }

  private:
    FILE* pipe_;
};

class Concurrency : public LumoTest::DemoDatabaseTest {};

TEST_F(Concurrency, TwoProcessesCounteractingUnderOnePrefixNeverShareOrLoseANumber) {
    const std::string arguments = folder.Path().string() + " Shop counteract A01000005 100";
    Worker first(arguments), second(arguments);
    std::vector<std::string> lines = first.Lines();
    for (std::string& line : second.Lines()) lines.push_back(std::move(line));

    std::set<std::string> made;
    int refused = 0;
    for (const std::string& line : lines) {
        if (line.rfind("made ", 0) == 0) {
            EXPECT_TRUE(made.insert(line.substr(5)).second) << "a number made twice: " << line;
        } else {
            EXPECT_EQ(line, std::string("refused ") + LumoBusiness63::CounteractText::Failed);
            ++refused;
        }
    }
    EXPECT_EQ(made.size() + static_cast<std::size_t>(refused), 200u) << "every attempt answers";
    // Writers queue for the lock within the command time-out, so no attempt is refused.
    EXPECT_EQ(refused, 0);

    std::set<std::string> written;
    auto rs = native->Execute("SELECT OrderID FROM Orders WHERE Remark = '冲减单据[A01000005]'");
    for (; !rs->Eof(); rs->MoveNext()) written.insert(rs->GetValue(0).Text());
    EXPECT_EQ(written, made) << "the bills in the database are those the operators were told of";
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM OrderGoods g WHERE NOT EXISTS "
                     "(SELECT 1 FROM Orders o WHERE o.OrderID = g.OrderID)")
                  .Whole(),
              0)
        << "no goods line without its bill";
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM Orders o WHERE Remark = '冲减单据[A01000005]' AND NOT EXISTS "
               "(SELECT 1 FROM OrderGoods g WHERE g.OrderID = o.OrderID)")
            .Whole(),
        0)
        << "no bill without its goods line";
}

TEST_F(Concurrency, AWriteLockHeldPastTheCommandTimeoutEndsInATimeOutAndWritesNothing) {
    Worker holder(folder.Path().string() + " Shop hold 5");
    ASSERT_EQ(holder.NextLine(), "holding");
    auto db = LumoBusiness63::Connection::Open(ConnectionString());
    db->CommandTimeout(1);
    try {
        db->Execute("UPDATE Options SET Data = 'changed'");
        ADD_FAILURE() << "the write went through the other's lock";
    } catch (const LumoBusiness63::LumoError& e) {
        EXPECT_EQ(e.Number(), LumoBusiness63::ErrorNumber::Timeout) << e.Description();
    }
    EXPECT_TRUE(holder.Lines().empty()) << "the other process ended well";
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Options WHERE Data = 'changed'").Whole(), 0);
}

}  // namespace
