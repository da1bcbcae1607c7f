// A second process for the concurrency tests, on the business database of a server folder:
//   counteract-worker <server folder> <catalog> counteract <bill> <times>
//     counteracts the order's goods item G001 that many times, one line per attempt:
//     "made <new bill>" or "refused <first line of the error box>"
//   counteract-worker <server folder> <catalog> hold <seconds>
//     takes the database's write lock, says "holding", and keeps it that long (then rolls back)
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "DemoDatabase.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/counteract/BillCounteract.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/Sql.h"

using namespace LumoBusiness63;

namespace {

int Counteract(const std::string& bill, int times) {
    auto ui = std::make_shared<ScriptedUi>();
    SetUi(ui);
    Session().operatorNo = DemoData::Sample::Operator;
    Session().zone = DemoData::Sample::Zone;
    const CounteractTables tables{"Orders",  "OrderGoods",   "OrderDetail", "OrderPmDetail",
                                  "OrderID", "OrderGoodsID", bill};
    for (int i = 0; i < times; ++i) {
        ui->Clear();
        ui->AnswerNext(MessageResult::Yes);
        ui->AnswerNext(MessageResult::Yes);
        BillCounteract counteract(tables);
        const bool done = counteract.Confirm([](std::string& table) {
            Connection& db = Session().Db();
            db.Execute("SELECT Goods_No INTO [" + table + "] FROM Goods WHERE Goods_No = 'G001'");
        });
        if (done) {
            std::cout << "made " << counteract.NewBillID() << std::endl;
        } else {
            const std::string box = ui->Messages().empty() ? "" : ui->Messages().back().text;
            std::cout << "refused " << box.substr(0, box.find("\r\n")) << std::endl;
        }
    }
    return 0;
}

int Hold(Connection& db, int seconds) {
    db.BeginTrans();
    db.Execute("UPDATE Options SET Data = Data WHERE 1 = 1");
    std::cout << "holding" << std::endl;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    db.RollbackTrans();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: counteract-worker <server folder> <catalog> counteract <bill> <times>"
                     " | hold <seconds>\n";
        return 2;
    }
    try {
        Session().connection = Connection::Open(DemoData::DemoConnectionString(argv[1], argv[2]));
        const std::string mode = argv[3];
        if (mode == "counteract" && argc == 6) return Counteract(argv[4], std::stoi(argv[5]));
        if (mode == "hold") return Hold(Session().Db(), std::stoi(argv[4]));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 2;
}
