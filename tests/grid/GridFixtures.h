#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/ScriptedUi.h"

namespace LumoTest {

//! A local record set of goods lines: Goods_No (text), S1, S2 (integers), UnitPrice (double),
//! one record per given goods number, with S1 = 1, 2, 3, ...
std::shared_ptr<LumoBusiness63::Recordset> GoodsLines(const std::vector<std::string>& goods);

//! Runs QAbstractItemModelTester over a model for the life of the object and fails the current
//! test for every problem it reports.
class CheckedModel {
  public:
    explicit CheckedModel(QAbstractItemModel* model);
    ~CheckedModel();
    CheckedModel(const CheckedModel&) = delete;
    CheckedModel& operator=(const CheckedModel&) = delete;

  private:
    QAbstractItemModelTester tester_;
};

//! Installs a scripted UI service for the life of the object.
class ScriptedUiScope {
  public:
    ScriptedUiScope();
    ~ScriptedUiScope();
    LumoBusiness63::ScriptedUi& ui() { return *ui_; }

  private:
    std::shared_ptr<LumoBusiness63::ScriptedUi> ui_;
    std::shared_ptr<LumoBusiness63::UiService> previous_;
};

}  // namespace LumoTest
