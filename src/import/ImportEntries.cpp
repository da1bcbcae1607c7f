// The two import windows as Business opens them, with the requests the entry methods hand over.
#include <QApplication>

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/import/frmImportData.h"

namespace LumoBusiness63 {

namespace {

// Stores the request handed over by Take and opens the import form modally with it, over the
// active window. Take must come before ShowModal, or the form gets a default request.
class ImportDataEntry : public RequestWindow<ImportRequest> {
  public:
    void Take(const ImportRequest& request) override { request_ = request; }
    void ShowModal() override {
        frmImportData form(request_, QApplication::activeWindow());
        form.ShowModal();
    }

  private:
    ImportRequest request_;
};

class ImportProcSizeEntry : public RequestWindow<ProcSizeImportRequest> {
  public:
    void Take(const ProcSizeImportRequest& request) override { request_ = request; }
    void ShowModal() override {
        frmImportProcSizeData form(request_, QApplication::activeWindow());
        form.ShowModal();
    }

  private:
    ProcSizeImportRequest request_;
};

}  // namespace

void RegisterImportWindows() {
    // Each factory builds a new entry object, so every opening of a window starts with its own
    // request.
    EntryWindows::Register(Windows::ImportData, [] { return std::make_shared<ImportDataEntry>(); });
    EntryWindows::Register(Windows::ImportProcSizeData,
                           [] { return std::make_shared<ImportProcSizeEntry>(); });
}

}  // namespace LumoBusiness63
