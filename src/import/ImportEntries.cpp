// The two import windows as Business opens them: the property bag of EntryWindow carried into
// the windows' typed requests. Nothing else of the import depends on it.
#include <QApplication>

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/import/frmImportData.h"

namespace LumoBusiness63 {

namespace {

[[noreturn]] void NoSuchProperty(const char* window, const std::string& name) {
    throw LumoError(ErrorNumber::ItemNotFound,
                    std::string("The window ") + window + " has no property '" + name + "'");
}

class ImportDataEntry : public EntryWindow {
public:
    void SetProperty(const std::string& name, const Value& value) override {
        if (EqualsNoCase(name, "BillID")) request_.BillID = value.Text();
        else if (EqualsNoCase(name, "MainIDName")) request_.MainIDName = value.Text();
        else if (EqualsNoCase(name, "GoodsIDName")) request_.GoodsIDName = value.Text();
        else NoSuchProperty("frmImportData", name);
    }
    void SetRecordset(const std::string& name, std::shared_ptr<Recordset> rs) override {
        if (EqualsNoCase(name, "rsGoods")) request_.rsGoods = std::move(rs);
        else if (EqualsNoCase(name, "rsDetail")) request_.rsDetail = std::move(rs);
        else NoSuchProperty("frmImportData", name);
    }
    void ShowModal() override {
        frmImportData form(request_, QApplication::activeWindow());
        form.ShowModal();
    }

private:
    BillImportRequest request_;
};

class ImportProcSizeEntry : public EntryWindow {
public:
    void SetProperty(const std::string& name, const Value& value) override {
        if (EqualsNoCase(name, "BillID")) request_.BillID = value.Text();
        else if (EqualsNoCase(name, "MainIDName") || EqualsNoCase(name, "GoodsIDName")) return;  // always ProcSize_ID
        else NoSuchProperty("frmImportProcSizeData", name);
    }
    void SetRecordset(const std::string& name, std::shared_ptr<Recordset> rs) override {
        if (EqualsNoCase(name, "rsMain")) request_.rsMain = std::move(rs);
        else if (EqualsNoCase(name, "rsGoods")) request_.rsGoods = std::move(rs);
        else NoSuchProperty("frmImportProcSizeData", name);
    }
    void ShowModal() override {
        frmImportProcSizeData form(request_, QApplication::activeWindow());
        form.ShowModal();
    }

private:
    ProcSizeImportRequest request_;
};

}  // namespace

void RegisterImportWindows() {
    EntryWindows::Register("frmImportData", [] { return std::make_shared<ImportDataEntry>(); });
    EntryWindows::Register("frmImportProcSizeData", [] { return std::make_shared<ImportProcSizeEntry>(); });
}

}  // namespace LumoBusiness63
