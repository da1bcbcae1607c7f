#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "LumoBusiness63/services/ScriptedUi.h"
#include "demodata/DemoFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace LumoTest {

//! A fresh small demo database as the session's connection (server folder `folder`, catalog
//! Shop), an application folder of its own, a registry file naming the database, and a scripted
//! UI service.
class MaintenanceTest : public DemoDatabaseTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    //! Writes the registry file with the host's connection values; values left empty are absent.
    void WriteRegistry(const std::string& catalog, const std::string& dataSource,
                       const std::string& loginMode = "windows", const std::string& userId = {},
                       const std::string& password = {});
    //! The application folder with its trailing "/".
    std::string AppPath() const { return appFolder.Path().string() + "/"; }
    //! The texts of the messages shown so far, joined by " | ".
    std::string MessageTexts() const;

    TempDir appFolder;
    std::shared_ptr<LumoBusiness63::ScriptedUi> ui;
    std::shared_ptr<LumoBusiness63::UiService> oldUi;
    std::optional<ScopedEnv> registry;
};

}  // namespace LumoTest
