// Spreadsheet export: 100,000 rows of 12 columns written to an .xlsx file, warm (one export
// before the timed ones), against raw libxlsxwriter writing the same cells with the same looks.
#include <xlsxwriter.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchRatio.h"

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/resultview/clsExcel.h"

using namespace LumoBusiness63;

namespace {

constexpr long ExportRows = 100000;

// Made once with mkdtemp, aborting if that fails; main removes it after all benchmarks have run.
std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Six text and six number columns, read from SQLite as a goods-line result would be.
std::shared_ptr<Recordset> GoodsLines() {
    // Built once: the recursive CTE counts i from 1 to 100000; for example, i = 1234 gives G234,
    // C14, S1 to S4 of 2, 4, 1 and 2, a Quantity of 9, and an Amount of 234 × 1.25 = 292.5, across
    // 12 columns.
    static std::shared_ptr<Recordset> rs = [] {
        auto connection = Connection::Open("Provider=SQLite;Data Source=" + BenchFolder().string() +
                                           ";Initial Catalog=Bench;Create=yes;Dialect=SQLite");
        return connection->Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(ExportRows) +
            ") SELECT 'G' || (i % 500) AS Goods_No, '货品' || (i % 500) AS Goods_Name,"
            " 'C' || (i % 20) AS ColorID, '颜色' || (i % 20) AS Color, (i % 3) AS Long,"
            " 'B' || i AS BoxNo, i % 7 AS S1, i % 5 AS S2, i % 3 AS S3, i % 11 AS S4,"
            " (i % 7) + (i % 5) + (i % 3) + (i % 11) AS Quantity, (i % 1000) * 1.25 AS Amount"
            " FROM n");
    }();
    return rs;
}

// Used both as the sheet name and as the caption text in the raw writer.
constexpr const char* Caption = "数据导入错误信息";

void ExportOnce(const std::shared_ptr<Recordset>& rs, const std::string& path) {
    // A new exporter per call, so each timed export starts from the same state.
    clsExcel excel;
    excel.IsSave(true);
    excel.SaveFileName(path);
    excel.ExportExcel(rs, nullptr, Caption, 0, 3, true, 1);
}

void ExportGoodsLines(benchmark::State& state) {
    auto rs = GoodsLines();
    const std::string path = (BenchFolder() / "export.xlsx").string();
    ExportOnce(rs, path);  // warm: the first run pays for loading and first use
    for (auto _ : state) {
        ExportOnce(rs, path);
        if (!std::filesystem::exists(path)) state.SkipWithError("the export wrote no file");
        // Removing the file makes the next iteration's exists check see only its own output.
        std::filesystem::remove(path);
    }
    state.counters["rows"] = static_cast<double>(rs->RecordCount());
    state.counters["columns"] = rs->FieldCount();
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * ExportRows, benchmark::Counter::kIsRate);
}
BENCHMARK(ExportGoodsLines)->Unit(benchmark::kMillisecond);

// The cells the export writes, taken from the record set before the clock runs.
struct Cell {
    // The text flag chooses which of s or n is written.
    bool text;
    std::string s;
    double n;
};

// Copies the whole record set into plain cells once, before timing, so the raw writer pays only
// for libxlsxwriter; text values stay strings and every other value is stored as its Number.
std::vector<std::vector<Cell>> GoodsLineCells() {
    auto rs = GoodsLines();
    std::vector<std::vector<Cell>> cells;
    for (long r = 0; r < rs->ViewCount(); ++r) {
        std::vector<Cell>& row = cells.emplace_back();
        for (int c = 0; c < rs->FieldCount(); ++c) {
            const Value& v = rs->ValueAt(r, c);
            row.push_back(v.IsText() ? Cell{true, v.AsText(), 0} : Cell{false, {}, v.Number()});
        }
    }
    return cells;
}

// The same workbook written straight with libxlsxwriter: caption merged over the columns, field
// names on row 3, the rows below, every cell of the table with a thin blue border, zeros hidden.
void RawLibxlsxwriter(benchmark::State& state) {
    auto rs = GoodsLines();
    const auto cells = GoodsLineCells();
    const lxw_col_t columns = static_cast<lxw_col_t>(rs->FieldCount());
    const std::string path = (BenchFolder() / "raw.xlsx").string();
    for (auto _ : state) {
        // The workbook and both formats are built anew on each iteration, matching the whole
        // export done by ExportOnce.
        lxw_workbook* book = workbook_new(path.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, Caption);
        worksheet_hide_zero(sheet);
        lxw_format* caption = workbook_add_format(book);
        format_set_font_name(caption, "楷体");
        format_set_font_size(caption, 24);
        format_set_align(caption, LXW_ALIGN_CENTER);
        lxw_format* bordered = workbook_add_format(book);
        format_set_border(bordered, LXW_BORDER_THIN);
        format_set_border_color(bordered, 0x0000FF);
        worksheet_set_column(sheet, 0, columns - 1, 12, nullptr);
        // Row 0 is merged across all columns first, and then the caption is written into its first
        // cell with the caption format.
        worksheet_merge_range(sheet, 0, 0, 0, columns - 1, "", nullptr);
        worksheet_write_string(sheet, 0, 0, Caption, caption);
        // The caption row height is the font size scaled: 24 × 1.3125 = 31.5.
        worksheet_set_row(sheet, 0, 24 * 1.3125, nullptr);
        // Field names go on row index 2, and the data starts at row index 3.
        for (lxw_col_t c = 0; c < columns; ++c)
            worksheet_write_string(sheet, 2, c, rs->FieldDefinition(c).name.c_str(), bordered);
        lxw_row_t row = 3;
        for (const auto& line : cells) {
            for (lxw_col_t c = 0; c < columns; ++c) {
                const Cell& cell = line[c];
                if (cell.text)
                    worksheet_write_string(sheet, row, c, cell.s.c_str(), bordered);
                else
                    worksheet_write_number(sheet, row, c, cell.n, bordered);
            }
            ++row;
        }
        // workbook_close is what writes the file, so a failure shows up here.
        if (workbook_close(book) != LXW_NO_ERROR) state.SkipWithError("libxlsxwriter failed");
        std::filesystem::remove(path);
    }
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * ExportRows, benchmark::Counter::kIsRate);
}
BENCHMARK(RawLibxlsxwriter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int rc =
        LumoBench::RunWithRatios(argc, argv, {{"ExportGoodsLines", "RawLibxlsxwriter", 0}});
    // The temporary folder is removed only after every benchmark has finished.
    std::filesystem::remove_all(BenchFolder());
    return rc;
}
