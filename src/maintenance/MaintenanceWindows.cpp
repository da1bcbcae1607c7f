// The entry frame's side of the maintenance windows: none takes a property, each is made,
// loaded and shown modally.
#include "LumoBusiness63/maintenance/MaintenanceWindows.h"

#include <QApplication>

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/maintenance/frmBackup.h"
#include "LumoBusiness63/maintenance/frmClearData.h"
#include "LumoBusiness63/maintenance/frmRestore.h"
#include "LumoBusiness63/maintenance/frmUpdate.h"

namespace LumoBusiness63 {

namespace {

template <class Form>
class MaintenanceEntry : public EntryWindow {
public:
    explicit MaintenanceEntry(const char* name) : name_(name) {}
    void SetProperty(const std::string& property, const Value&) override {
        throw LumoError(ErrorNumber::ItemNotFound, "The window " + name_ + " has no property '" + property + "'");
    }
    void ShowModal() override {
        Form form(QApplication::activeWindow());
        form.Load();
        form.exec();
    }

private:
    std::string name_;
};

template <class Form>
void Register(const char* name) {
    EntryWindows::Register(name, [name] { return std::make_shared<MaintenanceEntry<Form>>(name); });
}

}  // namespace

void RegisterMaintenanceWindows() {
    Register<frmBackup>("frmBackup");
    Register<frmRestore>("frmRestore");
    Register<frmUpdate>("frmUpdate");
    Register<frmClearData>("frmClearData");
}

}  // namespace LumoBusiness63
