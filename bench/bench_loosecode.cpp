// Loose-code box entry on the large demo database (about 7 s to make, once), 1,000 pieces
// scanned into one box:
//  - through the window's rules (LooseCodeSheet::ReadBarcode, the total refreshed after each
//    piece), against the statements those scans send, run directly on the same connection;
//  - through the window itself, from Enter in the barcode box to the grid and the total painted:
//    the operator's feedback after each scan, to be well inside a screen frame.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "BenchDemo.h"
#include "BenchRatio.h"
#include "DemoDatabase.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/LooseCodeSheet.h"
#include "LumoBusiness63/boxes/frmBoxesBySm.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/SizeColumns.h"

using namespace LumoBusiness63;

namespace {

constexpr int Pieces = 1000;
constexpr const char* WorkTable = "BoxWork";
constexpr const char* Box = "BENCHSM";

struct Piece {
    std::string barcode, goods, color, length, size;
};

struct Bench {
    std::filesystem::path folder;
    std::vector<Piece> pieces;
};

const Bench& Setup() {
    static Bench bench = [] {
        Bench b;
        b.folder = LumoBench::LargeDemoFolder("lumo-bench-loosecode");
        const std::string connection = DemoData::DemoConnectionString(b.folder, "Shop");
        auto native = Connection::Open(connection + ";Dialect=SQLite");
        native->Execute(
            "INSERT INTO Boxes (BoxNo, BoxStatus, Flag, Supply_No, Warehouse_No) "
            "VALUES ('BENCHSM', 11, 0, 'S01', 'W01')");
        // A box as a packing bench fills it: sixty kinds of piece (a few goods items, each in
        // several colours and sizes), scanned round and round.
        auto rs = native->Execute(
            "SELECT BarCode, Goods_No, ColorID, Long, Size FROM Barcode "
            "WHERE Goods_No LIKE 'LM%' ORDER BY BarCode LIMIT 60");
        std::vector<Piece> kinds;
        for (; !rs->Eof(); rs->MoveNext())
            kinds.push_back({rs->GetValue(0).Text(), rs->GetValue(1).Text(), rs->GetValue(2).Text(),
                             rs->GetValue(3).Text(), rs->GetValue(4).Text()});
        for (int i = 0; i < Pieces; ++i)
            b.pieces.push_back(kinds[static_cast<std::size_t>(i) % kinds.size()]);

        LumoBench::OpenBoxEntrySession(b.folder, WorkTable);
        return b;
    }();
    return bench;
}

void PressEnter(QLineEdit& box) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(&box, &key);
    }
}

void BM_ScanThousandPiecesInTheWindow(benchmark::State& state) {
    const Bench& bench = Setup();
    frmBoxesBySm form({/*allowEdit=*/true, WorkTable});
    form.Load();
    form.show();
    QApplication::processEvents();
    form.TxtBoxNo().setText(Box);
    if (!form.TxtBoxNo_Validate()) state.SkipWithError("the box was refused");
    for (auto _ : state) {
        state.PauseTiming();
        form.Sheet().ClearLines();
        QApplication::processEvents();
        state.ResumeTiming();
        for (const Piece& piece : bench.pieces) {
            form.TxtBarcode().setText(QString::fromStdString(piece.barcode));
            PressEnter(form.TxtBarcode());
            QApplication::processEvents();  // the grid and the total show the piece
        }
        if (form.Sheet().GetTotalQuantity() != Pieces)
            state.SkipWithError("pieces were not counted");
        state.counters["lines"] = static_cast<double>(form.Sheet().Table().RecordCount());
    }
    state.counters["per_piece"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Pieces,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    form.cmdCancel().click();
}

void BM_ScanThousandPiecesWithTheSheet(benchmark::State& state) {
    const Bench& bench = Setup();
    LooseCodeSheet sheet({/*allowEdit=*/true, WorkTable});
    sheet.OpenData();
    sheet.ReadSettings();
    std::int64_t total = 0;
    sheet.Work().refreshTotal = [&] { total = sheet.GetTotalQuantity(); };
    for (auto _ : state) {
        state.PauseTiming();
        sheet.ClearLines();
        state.ResumeTiming();
        for (const Piece& piece : bench.pieces)
            if (sheet.ReadBarcode(Box, piece.barcode) != ScanOutcome::Counted)
                state.SkipWithError("a piece was refused");
        if (total != Pieces) state.SkipWithError("pieces were not counted");
    }
    state.counters["per_piece"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Pieces,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The statements the scans send, on the same connection, without the window's work: the
// barcode, the four checks, the size column, the name and colour of a new line.
void BM_ScanStatementsDirect(benchmark::State& state) {
    const Bench& bench = Setup();
    Connection& db = Session().Db();
    const std::string op = Session().operatorNo;
    auto first = [&](const std::string& sql) {
        auto rs = db.Execute(sql);
        benchmark::DoNotOptimize(rs->Eof() ? Value() : rs->GetValue(0));
    };
    for (auto _ : state) {
        std::set<std::string> lines;
        for (const Piece& p : bench.pieces) {
            first(LooseCodeSql::BarcodeBySection(p.barcode));
            first(LookupSql::GoodsExists(p.goods, /*checkRight=*/true, op));
            first(LookupSql::GoodsColorExists(p.goods, p.color));
            first(LookupSql::GoodsLongExists(p.goods, p.length));
            first(LookupSql::GetFieldOfSize(p.goods, p.size));
            first(LookupSql::GetFieldOfSize(p.goods, p.size));
            if (lines.insert(p.goods + "|" + p.color + "|" + p.length).second) {
                first(LookupSql::GetGoodsInfo(p.goods, "Goods_Name", ""));
                first(LookupSql::GetColorInfo(p.color, p.goods, "Color", ""));
            }
        }
    }
    state.counters["per_piece"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Pieces,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ScanThousandPiecesWithTheSheet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanStatementsDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanThousandPiecesInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A screen frame is 1/60 s; well inside it means at least twice that rate.
    return LumoBench::RunWithRatios(
        argc, argv,
        {{"BM_ScanThousandPiecesWithTheSheet/iterations:3", "BM_ScanStatementsDirect/iterations:3",
          1.5},
         {"BM_ScanThousandPiecesInTheWindow/iterations:1", "BM_ScanStatementsDirect/iterations:3",
          0}},
        {{"BM_ScanThousandPiecesInTheWindow/iterations:1", Pieces, "pieces", 120}});
}
