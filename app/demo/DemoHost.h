#pragma once

#include <QMainWindow>
#include <filesystem>
#include <memory>

#include "DemoCallbacks.h"
#include "LumoBusiness63/Business.h"

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QVBoxLayout;

namespace LumoDemo {

//! The demo host: plays the application that drives the library. It owns the demo business
//! database, the session values and one Business object.
class DemoHost : public QMainWindow {
    Q_OBJECT
  public:
    //! Opens <dataFolder>/Shop.db, creating the demo database on first run.
    explicit DemoHost(const std::filesystem::path& dataFolder, QWidget* parent = nullptr);
    ~DemoHost() override;

    LumoBusiness63::Business& Library() { return *business_; }
    DemoBox& BoxCallback() { return *box_; }
    DemoGoodsLabel& GoodsLabelCallback() { return *label_; }
    const std::filesystem::path& DataFolder() const { return dataFolder_; }
    //! The host's application folder (settings files, collector files), with a trailing "/".
    std::string AppFolder() const;
    //! Hands the values of the session panel to the library.
    void ApplySession();

  private:
    QWidget* BuildSessionPanel();
    QWidget* BuildEntryPanel();
    QLineEdit* AddField(QFormLayout* form, const QString& label, const QString& value);

    std::filesystem::path dataFolder_;
    std::unique_ptr<LumoBusiness63::Business> business_;
    std::shared_ptr<DemoBox> box_;
    std::shared_ptr<DemoGoodsLabel> label_;
    QLineEdit *operator_ = nullptr, *zone_ = nullptr, *softType_ = nullptr, *customer_ = nullptr,
              *receiptMode_ = nullptr, *backDate_ = nullptr, *appPath_ = nullptr;
    QCheckBox* returnRepair_ = nullptr;
};

}  // namespace LumoDemo
