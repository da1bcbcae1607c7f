#include "LumoBusiness63/resultview/clsExcel.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "SheetModel.h"
#include "WorkbookViewer.h"
#include "XlsxFile.h"

namespace LumoBusiness63 {

namespace {

using Sheet::CellRange;

constexpr const char* CaptionFont = "楷体";
constexpr double CaptionFontSize = 24;
constexpr std::uint32_t PureBlue = 0x0000FF;

// A range from two corners in any order, as the spreadsheet reads Range(cell, cell).
CellRange Corners(long row1, long column1, long row2, long column2) {
    return {std::min(row1, row2), std::min(column1, column2), std::max(row1, row2),
            std::max(column1, column2)};
}

// The rows of the sheet run out long before any 16-bit or 32-bit count would.
void RequireRowsFit(long startRow, long titleRows, long dataRows, long extraRows) {
    const long last = startRow + titleRows + dataRows + std::max(extraRows, 0L) - 1;
    if (startRow >= 1 && last <= Sheet::MaxRows) return;
    throw LumoError(ErrorNumber::Overflow,
                    "Overflow: rows " + std::to_string(startRow) + " to " + std::to_string(last) +
                        " do not fit a worksheet of " + std::to_string(Sheet::MaxRows) + " rows");
}

bool IsBlankCell(const Value& v) {
    return TrimBlanks(v.Text()).empty();
}

// Cell values compare as the spreadsheet holds them: every number as a double, text exactly.
bool SameCellValue(const Value& a, const Value& b) {
    if (a.IsNumber() && b.IsNumber()) return a.Number() == b.Number();
    return a == b;
}

bool CanMergeWith(const Sheet::Worksheet& sheet, long row, long column, long otherRow,
                  long otherColumn) {
    const Value& v = sheet.CellValue(row, column);
    return !IsBlankCell(v) && SameCellValue(sheet.CellValue(otherRow, otherColumn), v);
}

// Equal neighbours in a title row merge across; then equal neighbours in a column merge down.
// Merging keeps only the first cell's value, so a cell once taken in is never a start again.
void MergeEqualTitleCells(Sheet::Worksheet& sheet, long firstRow, long lastRow, long columns) {
    for (long r = firstRow; r <= lastRow; ++r)
        for (long j = 1; j <= columns; ++j)
            for (long k = j + 1; k <= columns && CanMergeWith(sheet, r, j, r, k); ++k)
                sheet.Merge(Corners(r, j, r, k));
    for (long j = 1; j <= columns; ++j)
        for (long r = firstRow; r <= lastRow; ++r)
            for (long l = r + 1; l <= lastRow && CanMergeWith(sheet, r, j, l, j); ++l)
                sheet.Merge(Corners(r, j, l, j));
}

void WriteFieldNames(Sheet::Worksheet& sheet, const Recordset& rs, long row, long columns) {
    for (long i = 1; i <= columns; ++i)
        sheet.SetCellValue(row, i, Value(rs.FieldDefinition(static_cast<int>(i - 1)).name));
}

WorkbookViewer& CurrentViewer() {
    static WorkbookViewer viewer;
    return viewer;
}

constexpr std::string_view ExportFolderPrefix = "lumo-export-";

// A folder of its own for each shown workbook: the application reads the file after we return,
// so the folders stay while the process runs and go when it ends. Folders that a process left
// behind because it did not end normally go at a later run, once they are a day old.
class ExportFolders {
  public:
    static ExportFolders& Instance() {
        static ExportFolders folders;
        return folders;
    }
    ~ExportFolders() {
        std::error_code ignored;
        for (const auto& folder : made_) std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path New() {
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        std::call_once(swept_, [&] { RemoveStale(temp); });
        std::string pattern = (temp / (std::string(ExportFolderPrefix) + "XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw LumoError(Sheet::RefusedError,
                            "Cannot create a temporary folder for the workbook");
        made_.emplace_back(pattern);
        return made_.back();
    }

  private:
    static void RemoveStale(const std::filesystem::path& temp) {
        using namespace std::chrono_literals;
        const auto dayAgo = std::filesystem::file_time_type::clock::now() - 24h;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
            std::error_code ignored;
            const std::string name = entry.path().filename().string();
            if (name.rfind(ExportFolderPrefix, 0) != 0 || !entry.is_directory(ignored)) continue;
            const auto written = entry.last_write_time(ignored);
            if (!ignored && written < dayAgo) std::filesystem::remove_all(entry.path(), ignored);
        }
    }

    std::once_flag swept_;
    std::vector<std::filesystem::path> made_;
};

}  // namespace

clsExcel::clsExcel() = default;
clsExcel::~clsExcel() = default;

bool clsExcel::CheckSheetName(const std::string& name) {
    return WithTrail("CheckSheetName", [&](Steps& at) {
        at(1);
        if (Sheet::Utf16Length(name) > 30) return false;
        at(2);
        return name.find_first_of("/?*[]") == std::string::npos;
    });
}

void clsExcel::ExportExcel(const std::shared_ptr<Recordset>& rsData,
                           const std::shared_ptr<Recordset>& rsTitle, const std::string& sCaption,
                           int iAddTransRow, int START_ROW, bool ShowTitle, int SheetIndex) {
    Steps at;
    try {
        at(1);
        if (!rsData) throw LumoError(ErrorNumber::ObjectNotSet, "Object variable not set");
        const long columns = rsData->FieldCount();
        const long dataRows = rsData->RecordCount();
        const long titleRows = rsTitle ? rsTitle->RecordCount() : 1;
        const long start = START_ROW;
        RequireRowsFit(start, titleRows, dataRows, iAddTransRow);
        at(2);
        if (!workbook_) workbook_ = std::make_unique<Sheet::Workbook>();
        at(3);
        Sheet::Worksheet& sheet = workbook_->Sheet(SheetIndex);
        workbook_->ActivateSheet(SheetIndex);
        at(4);
        const std::string name = TrimBlanks(sCaption);
        // A name the workbook refuses too (empty, ":", a name in use) leaves the default name,
        // as a name the rule refuses does; the caption is still the title.
        if (CheckSheetName(name) && workbook_->NameRefusal(SheetIndex, name).empty())
            workbook_->RenameSheet(SheetIndex, name);
        at(5);
        sheet.SetDisplayZeros(false);
        at(6);
        if (ShowTitle) {
            sheet.Merge(Corners(1, 1, 1, columns));
            sheet.SetFont(CellRange::Cell(1, 1), CaptionFont, CaptionFontSize);
            sheet.SetCellValue(1, 1, Value(sCaption));
            sheet.SetHorizontalAlignment(CellRange::Cell(1, 1), Sheet::HAlign::Center);
        }
        at(7);
        if (rsTitle)
            sheet.CopyFromRecordset(start, 1, *rsTitle);
        else
            WriteFieldNames(sheet, *rsData, start, columns);
        at(8);
        sheet.CopyFromRecordset(start + titleRows, 1, *rsData);
        at(9);
        sheet.SetBorderColor(
            Corners(start, 1, start + titleRows + dataRows + iAddTransRow - 1, columns), PureBlue);
        at(10);
        MergeEqualTitleCells(sheet, start, start + titleRows - 1, columns);
        at(11);
        sheet.AutoFitColumns();
        at(12);
        if (start + titleRows - 1 >= 1) {
            const CellRange headRows = CellRange::Rows(1, start + titleRows - 1);
            sheet.SetHorizontalAlignment(headRows, Sheet::HAlign::Center);
            sheet.SetVerticalAlignment(headRows, Sheet::VAlign::Center);
        }
        at(13);
        workbook_->ActivateSheet(1);
        at(14);
        Finish();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "错误", at);
    }
}

void clsExcel::Finish() {
    if (!isSave_) {
        if (isShowExcel_) Show();
        return;
    }
    if (saveFileName_.empty()) {
        Show();
        return;
    }
    try {
        Sheet::WriteXlsx(*workbook_, saveFileName_);
    } catch (...) {
        // A failed save is not reported; the workbook is closed all the same.
    }
    workbook_.reset();
}

void clsExcel::Show() const {
    const std::string name = workbook_->Sheet(1).Name();
    const std::string path = (ExportFolders::Instance().New() / (name + ".xlsx")).string();
    Sheet::WriteXlsx(*workbook_, path);
    const WorkbookViewer& viewer = CurrentViewer();
    const bool opened = viewer ? viewer(path) : OpenWithDesktop(path);
    if (!opened)
        throw LumoError(Sheet::RefusedError, "No application could open the workbook " + path);
}

WorkbookViewer SetWorkbookViewer(WorkbookViewer viewer) {
    WorkbookViewer previous = std::move(CurrentViewer());
    CurrentViewer() = std::move(viewer);
    return previous;
}

}  // namespace LumoBusiness63
