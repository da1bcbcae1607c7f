#pragma once

// Local record sets and the export surroundings shared by the result-view tests.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/resultview/clsExcel.h"
#include "LumoBusiness63/services/ScriptedUi.h"

namespace LumoTest {

struct Column {
    std::string name;
    LumoBusiness63::DataType type = LumoBusiness63::DataType::VarChar;
};

inline std::shared_ptr<LumoBusiness63::Recordset> MakeSet(
    const std::vector<Column>& columns,
    const std::vector<std::vector<LumoBusiness63::Value>>& rows) {
    auto rs = std::make_shared<LumoBusiness63::Recordset>();
    for (const Column& c : columns) rs->Fields().Append(c.name, c.type, 50);
    rs->Open();
    for (const auto& row : rows) {
        rs->AddNew();
        for (std::size_t i = 0; i < row.size(); ++i) rs->SetValue(static_cast<int>(i), row[i]);
        rs->Update();
    }
    if (!rows.empty()) rs->MoveFirst();
    return rs;
}

//! count records (N = 0, 1, ..., Name = "r0", "r1", ...) read from an SQLite database in the
//! folder; a query builds large sets far faster than adding records one by one.
inline std::shared_ptr<LumoBusiness63::Recordset> CountedRows(const std::filesystem::path& folder,
                                                              long count) {
    auto connection =
        LumoBusiness63::Connection::Open("Provider=SQLite;Data Source=" + folder.string() +
                                         ";Initial Catalog=Rows;Create=yes;Dialect=SQLite");
    return connection->Execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(count - 1) + ") SELECT i AS N, 'r' || i AS Name FROM n");
}

//! Installs a scripted UI service and a viewer that records the workbooks it is asked to show,
//! and puts the previous ones back afterwards.
class ExportSurroundings {
  public:
    ExportSurroundings()
        : ui_(std::make_shared<LumoBusiness63::ScriptedUi>()),
          previousUi_(LumoBusiness63::SetUi(ui_)),
          previousViewer_(LumoBusiness63::SetWorkbookViewer([this](const std::string& path) {
              shown_.push_back(path);
              return viewerWorks_;
          })) {}
    ~ExportSurroundings() {
        LumoBusiness63::SetWorkbookViewer(previousViewer_);
        LumoBusiness63::SetUi(previousUi_);
        std::error_code ignored;
        for (const std::string& path : shown_)
            std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
    }
    ExportSurroundings(const ExportSurroundings&) = delete;
    ExportSurroundings& operator=(const ExportSurroundings&) = delete;

    LumoBusiness63::ScriptedUi& Ui() { return *ui_; }
    const std::vector<std::string>& Shown() const { return shown_; }
    void ViewerFails() { viewerWorks_ = false; }

  private:
    std::shared_ptr<LumoBusiness63::ScriptedUi> ui_;
    std::shared_ptr<LumoBusiness63::UiService> previousUi_;
    LumoBusiness63::WorkbookViewer previousViewer_;
    std::vector<std::string> shown_;
    bool viewerWorks_ = true;
};

}  // namespace LumoTest
