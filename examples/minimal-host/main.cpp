// minimal-host: the smallest host application of LumoBusiness63. It opens a business database,
// sets up the session, lets the operator collect the boxes of a delivery (ShowBox) and shows a
// goods item's stock in every warehouse (ShowStock).
//   minimal-host <server folder> [catalog]              an operator at the screen
//   minimal-host --scripted <server folder> [catalog]   a scripted operator, for runs without one
// The regions between two "// [name]" lines are quoted by the host guide (docs/host-guide.md).
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <LumoBusiness63/Business.h>
#include <LumoBusiness63/SessionContext.h>
#include <LumoBusiness63/boxes/frmBoxes.h>
#include <LumoBusiness63/data/Connection.h>
#include <LumoBusiness63/data/LumoError.h>
#include <LumoBusiness63/grid/FlexGrid.h>
#include <LumoBusiness63/services/ScriptedUi.h>
#include <LumoBusiness63/services/SizeColumns.h>
#include <LumoBusiness63/services/Sql.h>
#include <LumoBusiness63/services/Utilities.h>
#include <LumoBusiness63/stock/frmStock.h>

using namespace LumoBusiness63;

namespace {

// [callbacks]
// The host's say in box entry: it refuses the goods it does not deliver and prices every line
// that the window takes.
class HostBox : public IBox {
  public:
    Value BeforeReadBox(const std::shared_ptr<Recordset>&, const std::string&,
                        const std::string& sGoods_No, const std::string&, const std::string&,
                        const std::string&, std::int32_t, std::string& sMessage, bool&,
                        bool& Cancel) override {
        if (sGoods_No == "G003") {
            Cancel = true;  // the rest of the box is refused
            sMessage = "G003 is not delivered from this host";
        }
        return {};
    }
    void AfterReadBox(const std::shared_ptr<Recordset>&, const std::string&,
                      const std::string& sGoods_No, const std::string&, const std::string&,
                      const std::string&, std::int32_t, float& nDpPrice, float& nUnitPrice,
                      float& nBalancePrice) override {
        auto price = Session().Db().Execute("SELECT RetailPrice FROM Goods WHERE Goods_No = '" +
                                            SqlText(sGoods_No) + "'");
        nDpPrice = price->Eof() ? 0.0f : static_cast<float>(price->GetValue(0).Number());
        nUnitPrice = nDpPrice;
        nBalancePrice = nDpPrice * 0.6f;  // settled at six tenths of the tag price
    }
};
// [callbacks]

// [work-table]
// A box work table of the host's own: a global temporary table on the session's connection with
// the columns the box windows fill, dropped when the host is done with the bill.
class BoxWorkTable {
  public:
    BoxWorkTable() : name_(NewShortId(/*withPrefix=*/true)) {
        std::string sizes;
        for (int k = 1; k <= GetSizeCount(1); ++k) sizes += "S" + std::to_string(k) + " int, ";
        Session().Db().Execute("CREATE TABLE " + name_ +
                               " (BoxNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), "
                               "ColorID varchar(10), Color varchar(20), Long varchar(10), " +
                               sizes + "Quantity int)");
    }
    ~BoxWorkTable() {
        try {
            Session().Db().Execute("DROP TABLE " + name_);
        } catch (const LumoError&) {
            // the connection is gone; the table went with it
        }
    }
    BoxWorkTable(const BoxWorkTable&) = delete;
    BoxWorkTable& operator=(const BoxWorkTable&) = delete;
    const std::string& Name() const { return name_; }

  private:
    std::string name_;
};
// [work-table]

//! What OK wrote into the work table, one line per goods item, colour and length.
void PrintBoxLines(const std::string& table) {
    auto rs = Session().Db().Execute("SELECT BoxNo, Goods_No, ColorID, Long, Quantity FROM " +
                                     table + " ORDER BY Goods_No, ColorID");
    for (; !rs->Eof(); rs->MoveNext())
        std::printf("box line: %s %s %s %s %s\n", rs->GetValue(0).Text().c_str(),
                    rs->GetValue(1).Text().c_str(), rs->GetValue(2).Text().c_str(),
                    rs->GetValue(3).Text().c_str(), rs->GetValue(4).Text().c_str());
}

// The scripted operator: what a person at the screen would do. In the box window it scans the
// printed label of box B0001 (the rule component reads it) and presses OK; in the stock window
// it reads the number of lines and closes it.
void PressEnter(QWidget& target) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(&target, &key);
    }
}

void StartScriptedOperator() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (auto* boxes = qobject_cast<frmBoxes*>(QApplication::activeModalWidget())) {
            boxes->TxtBoxNo().setText("*B-0001*");
            PressEnter(boxes->TxtBoxNo());
            std::printf("box window: tag amount %s\n",
                        boxes->LblDpAmount().text().toUtf8().constData());
            boxes->CmdOK().click();
        } else if (frmStock* stock = frmStock::OpenInstance(); stock && stock->isVisible()) {
            std::printf("stock window: %s, %d lines\n", stock->Goods_no().c_str(),
                        stock->fg1().Rows() - stock->fg1().FixedRows());
            timer->stop();
            stock->close();
        }
    });
    timer->start(10);
}

//! The host's work: session, box entry for a delivery, then the stock window until it is closed.
int RunHost(QApplication& app, const std::string& serverFolder, const std::string& catalog) {
    // [session]
    Business business;
    const std::string connectionString =
        "Provider=SQLite;Data Source=" + serverFolder + ";Initial Catalog=" + catalog;
    business.ConnectionString(connectionString);
    business.Connect(Connection::Open(connectionString));  // reads the server's date
    business.AppPath(QCoreApplication::applicationDirPath().toStdString() + "/");
    business.Operator("001");
    business.Zone("01");
    business.SoftType("BL");
    business.SetBox(std::make_shared<HostBox>());
    // [session]

    // [show-box]
    {
        BoxWorkTable boxes;
        std::string customer = "C001", warehouse = "W01", supplier;
        business.ShowBox(BillType::WareOut, boxes.Name(), /*bAllowEdit=*/true, &customer,
                         &warehouse, &supplier);
        if (business.OperatorCancel())
            std::printf("box entry cancelled\n");
        else
            PrintBoxLines(boxes.Name());  // the host now copies the lines into its bill
    }
    // [show-box]

    // [show-stock]
    business.ShowStock("G001");  // returns at once; the window stays until it is closed
    // This host has no window of its own: it ends with the stock window.
    frmStock* stock = frmStock::OpenInstance();
    if (!stock) return 1;
    QObject::connect(stock, &QObject::destroyed, &app, &QCoreApplication::quit);
    return app.exec();
    // [show-stock]
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool scripted = argc > 1 && std::strcmp(argv[1], "--scripted") == 0;
    const int first = scripted ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr, "usage: minimal-host [--scripted] <server folder> [catalog]\n");
        return 2;
    }
    std::shared_ptr<ScriptedUi> answers;
    if (scripted) {
        // Message boxes are answered and recorded instead of waiting for a person.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        answers = std::make_shared<ScriptedUi>();
        SetUi(answers);
        StartScriptedOperator();
    }

    int result = 1;
    // [errors]
    // Connect and the session properties throw LumoError; the entry methods (ShowBox, ShowStock,
    // ...) show their own error box and return normally.
    try {
        result = RunHost(app, argv[first], argc > first + 1 ? argv[first + 1] : "Shop");
    } catch (const LumoError& e) {
        std::fprintf(stderr, "minimal-host: %s (%d)\n", e.Description().c_str(), e.Number());
    }
    // [errors]
    if (answers)
        for (const auto& message : answers->Messages())
            std::printf("message: %s\n", message.text.c_str());
    return result;
}
