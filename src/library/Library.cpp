// Registers the library's windows and companion components when the host loads it.
#include "LumoBusiness63/boxes/frmBoxes.h"
#include "LumoBusiness63/counteract/frmCounteract.h"
#include "LumoBusiness63/stock/StockWindows.h"

namespace LumoBusiness63 {
namespace {

struct LibraryRegistration {
    LibraryRegistration() {
        RegisterStockWindows();
        RegisterCounteract();
        RegisterBoxWindows();
    }
};

const LibraryRegistration registration;

}  // namespace
}  // namespace LumoBusiness63
