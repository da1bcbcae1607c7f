#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/UiService.h"
#include "services/DemoSession.h"
#include "support/TempDir.h"

namespace LumoTest {

//! The set-up box entry and goods-label entry share: the demo database as the session's
//! connection, a scripted UI, and an application folder and a library folder of their own.
class ScanEntryTest : public DemoSessionTest {
  protected:
    void SetUp() override {
        DemoSessionTest::SetUp();
        ui = std::make_shared<LumoBusiness63::ScriptedUi>();
        previousUi = LumoBusiness63::SetUi(ui);
        LumoBusiness63::Session().appPath = app.Path().string() + "/";
        setenv("LUMO_LIBRARY_PATH", (library.Path().string() + "/").c_str(), 1);
    }
    void TearDown() override {
        LumoBusiness63::SetUi(previousUi);
        unsetenv("LUMO_LIBRARY_PATH");
        DemoSessionTest::TearDown();
    }

    //! Rows of a native query, fields joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> rows;
        auto rs = native->Execute(sql);
        for (; !rs->Eof(); rs->MoveNext()) {
            std::string row;
            for (int i = 0; i < rs->FieldCount(); ++i)
                row += (i ? "|" : "") + rs->GetValue(i).Text();
            rows.push_back(row);
        }
        return rows;
    }

    //! The texts of the messages shown so far.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : ui->Messages()) texts.push_back(m.text);
        return texts;
    }

    void WriteSettings(const std::string& text) {
        std::ofstream(app.Path() / "Qorm.INI", std::ios::binary) << text;
    }

    //! A file's bytes as they are on disk.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempDir app;
    TempDir library;
    std::shared_ptr<LumoBusiness63::ScriptedUi> ui;
    std::shared_ptr<LumoBusiness63::UiService> previousUi;
};

//! Every line of a record set (read through a clone), all fields trimmed and joined by "|".
inline std::vector<std::string> AllFieldLines(LumoBusiness63::Recordset& records) {
    std::vector<std::string> lines;
    auto rs = records.Clone();
    for (; !rs->Eof(); rs->MoveNext()) {
        std::string line;
        for (int i = 0; i < rs->FieldCount(); ++i)
            line += (i ? "|" : "") + LumoBusiness63::TrimBlanks(rs->GetValue(i).Text());
        lines.push_back(line);
    }
    return lines;
}

}  // namespace LumoTest
