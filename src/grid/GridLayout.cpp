#include "LumoBusiness63/grid/GridLayout.h"

#include <cstdio>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/Sql.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

namespace {

constexpr std::int64_t NameSize = 30;

void CreateLayoutFile(const std::string& path) {
    Recordset rs;
    for (const char* name : {"ModuleID", "GridID", "FieldName"})
        rs.Fields().Append(name, DataType::VarChar, NameSize);
    for (const char* name : {"Width", "Position", "FrozenCols"})
        rs.Fields().Append(name, DataType::Integer);
    rs.Open();
    rs.Save(path);
    rs.Close();
}

std::string LayoutFilter(const std::string& moduleId, const FlexGrid& grid) {
    return "ModuleID='" + SqlText(moduleId) + "'" + " AND GridID='" + SqlText(grid.Name()) + "'";
}

//! Opens the layout file; a file that does not read as a record set leaves the set closed, and
//! the next step on it then fails as on a closed object.
std::shared_ptr<Recordset> OpenLayout(const std::string& path) {
    auto rs = std::make_shared<Recordset>();
    try {
        rs->OpenFile(ResolveFileName(path));
    } catch (const LumoError&) {
        // left closed
    }
    return rs;
}

void AddLayoutRecord(Recordset& rs, const std::string& moduleId, const FlexGrid& grid,
                     const std::string& fieldName, long width) {
    rs.AddNew();
    rs.Collect("ModuleID", moduleId);
    rs.Collect("GridID", grid.Name());
    rs.Collect("FieldName", fieldName);
    rs.Collect("Width", width);
}

template <class Statement>
void IgnoringErrors(Statement&& statement) noexcept {
    try {
        statement();
    } catch (...) {
        // one record that cannot be applied does not keep the others from it
    }
}

}  // namespace

std::string GridLayoutPath(const std::string& fileName) {
    const std::string data = GetLibraryPath() + "Data";
    EnsureFolder(data);
    EnsureFolder(data + "/Form");
    return data + "/Form/" + fileName;
}

void SaveGridLayout(FlexGrid& grid, const std::string& moduleId,
                    const std::string& fileName) noexcept {
    std::string path;
    try {
        path = GridLayoutPath(fileName);
        if (!FileExists(path)) CreateLayoutFile(path);
        path = ResolveFileName(path);
        auto rs = OpenLayout(path);
        rs->SetFilter(LayoutFilter(moduleId, grid));
        DeleteAllRecords(*rs, /*clearFilter=*/false);
        for (int col = 0; col < grid.Cols(); ++col) {
            AddLayoutRecord(*rs, moduleId, grid, grid.ColKey(col), grid.ColWidth(col));
            rs->Collect("Position", grid.ColPos(col));
            rs->Update();
        }
        AddLayoutRecord(*rs, moduleId, grid, grid.Name(), grid.WidthTwips());
        if (FieldExists(*rs, "FrozenCols")) rs->Collect("FrozenCols", grid.FrozenCols());
        rs->Update();
        rs->SetFilter("");
        rs->UpdateBatch();
        // Saving replaces the file in one step, so a failed save leaves the old layout.
        rs->Save(path);
    } catch (const LumoError& error) {
        if (error.Number() == ErrorNumber::ObjectClosed && !path.empty()) std::remove(path.c_str());
    } catch (...) {
        // a layout never disturbs its window
    }
}

void LoadGridLayout(FlexGrid& grid, const std::string& moduleId, const std::string& fileName,
                    bool restoreGridSize) noexcept {
    try {
        const std::string path = GridLayoutPath(fileName);
        if (!FileExists(path)) return;
        auto rs = OpenLayout(path);
        rs->SetFilter(LayoutFilter(moduleId, grid));
        const FlexGrid::Batch batch(grid);
        const bool hasFrozenCols = FieldExists(*rs, "FrozenCols");
        int position = 0;  // counts the columns placed, so a column saved but gone leaves no gap
        for (MoveFirstSafe(*rs); !rs->Eof(); rs->MoveNext()) {
            const std::string name = rs->Collect("FieldName").Text();
            const long width = static_cast<long>(rs->Collect("Width").Whole());
            if (EqualsNoCase(name, grid.Name())) {
                if (!restoreGridSize) continue;
                IgnoringErrors([&] { grid.SetWidthTwips(width); });
                if (hasFrozenCols)
                    IgnoringErrors([&] {
                        grid.SetFrozenCols(static_cast<int>(rs->Collect("FrozenCols").Whole()));
                    });
                continue;
            }
            const int col = grid.ColIndex(name);
            if (col < 0) continue;
            IgnoringErrors([&] { grid.SetColWidth(col, width); });
            IgnoringErrors([&] { grid.SetColPosition(col, position); });
            ++position;
        }
    } catch (...) {
        // a layout never disturbs its window
    }
}

}  // namespace LumoBusiness63
