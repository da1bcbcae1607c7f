// The entry frame's side of the maintenance windows: none takes a property, each is made,
// loaded and shown modally.
#include "LumoBusiness63/maintenance/MaintenanceWindows.h"

#include <QApplication>

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/maintenance/frmBackup.h"
#include "LumoBusiness63/maintenance/frmClearData.h"
#include "LumoBusiness63/maintenance/frmRestore.h"
#include "LumoBusiness63/maintenance/frmUpdate.h"

namespace LumoBusiness63 {

namespace {

template <class Form>
class MaintenanceEntry : public RequestWindow<MaintenanceRequest> {
  public:
    void Take(const MaintenanceRequest&) override {}
    void ShowModal() override {
        Form form(QApplication::activeWindow());
        form.Load();
        form.exec();
    }
};

template <class Form>
void Register(WindowName<MaintenanceRequest> name) {
    EntryWindows::Register(name, [] { return std::make_shared<MaintenanceEntry<Form>>(); });
}

}  // namespace

void RegisterMaintenanceWindows() {
    Register<frmBackup>(Windows::Backup);
    Register<frmRestore>(Windows::Restore);
    Register<frmUpdate>(Windows::Update);
    Register<frmClearData>(Windows::ClearData);
}

}  // namespace LumoBusiness63
