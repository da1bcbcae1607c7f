// Registers the library's windows and companion components when the host loads it.
#include <QApplication>

#include "LumoBusiness63/boxes/frmBoxes.h"
#include "LumoBusiness63/boxes/frmBoxesBySm.h"
#include "LumoBusiness63/counteract/frmCounteract.h"
#include "LumoBusiness63/import/frmImportData.h"
#include "LumoBusiness63/labels/frmGoodsLabel.h"
#include "LumoBusiness63/maintenance/MaintenanceWindows.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/stock/StockWindows.h"
#include "LumoBusiness63/widgets/QtUi.h"

namespace LumoBusiness63 {
namespace {

struct LibraryRegistration {
    LibraryRegistration() {
        // Message boxes and dialogs go to Qt once the host has made its application object.
        SetDefaultUiFactory([]() -> std::shared_ptr<UiService> {
            if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
            return std::make_shared<QtUi>();
        });
        RegisterStockWindows();
        RegisterCounteract();
        RegisterImportWindows();
        RegisterBoxWindows();
        RegisterLooseCodeWindow();
        RegisterGoodsLabelWindow();
        RegisterMaintenanceWindows();
    }
};

const LibraryRegistration registration;

}  // namespace
}  // namespace LumoBusiness63
