#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ImportFiles.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/BillImport.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "demodata/DemoFixture.h"
#include "support/TempDir.h"

namespace LumoTest {

//! The dialog as a test sees it: what got the focus, the progress and the result window.
class RecordingView : public LumoBusiness63::ImportView {
  public:
    void FocusSplitChar() override { focus = "TxtSplitChar"; }
    void FocusSheet() override { focus = "TxtSheet"; }
    void Progress(std::int64_t done, std::int64_t total) override {
        progress.emplace_back(done, total);
    }
    void ShowResult(const std::shared_ptr<LumoBusiness63::Recordset>& errors) override {
        results.push_back(errors);
    }
    std::string focus;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::vector<std::shared_ptr<LumoBusiness63::Recordset>> results;
};

//! A fresh demo database as the session's connection (operator 001), a scripted UI, a folder
//! for the import files, and the host's record sets of a bill as a host opens them.
class ImportTest : public DemoDatabaseTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    //! The host's record set: every row of the table for the bill, batch-optimistic.
    std::shared_ptr<LumoBusiness63::Recordset> HostSet(const std::string& table,
                                                       const std::string& keyColumn,
                                                       const std::string& billID);
    //! The host's goods and detail sets of an order.
    LumoBusiness63::ImportRequest OrderRequest(const std::string& billID = "A01000001");

    //! A tab-separated text file in GBK with the table.
    std::string TextFile(const std::string& name, const Table& table);
    //! The choice of a text file with the tab format.
    LumoBusiness63::ImportChoice TabChoice(const std::string& path);

    //! Every visible record of a record set as text, fields joined by "|" (null as "<null>").
    static std::vector<std::string> Dump(LumoBusiness63::Recordset& rs);
    //! The texts of the messages shown so far.
    std::vector<std::string> MessageTexts() const;

    TempDir dir;
    std::shared_ptr<LumoBusiness63::ScriptedUi> ui;
    std::shared_ptr<LumoBusiness63::UiService> oldUi;
};

}  // namespace LumoTest
