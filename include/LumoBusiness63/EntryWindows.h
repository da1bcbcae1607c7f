#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "LumoBusiness63/EntryRequests.h"

namespace LumoBusiness63 {

//! A window that an entry method of Business opens.
class EntryWindow {
  public:
    virtual ~EntryWindow() = default;
    //! Shows the window and returns when it has closed.
    virtual void ShowModal() = 0;
    //! Shows the window and returns at once; modal unless the window says otherwise.
    virtual void ShowModeless() { ShowModal(); }
};

//! A window opened with a request: the entry method hands it over, then shows the window.
template <class Request>
class RequestWindow : public EntryWindow {
  public:
    //! Keeps the request for loading; a window that is already open loads it at once.
    virtual void Take(const Request& request) = 0;
};

//! The counteract window answers with the number of the bill it made ("" when none).
class CounteractWindow : public RequestWindow<CounteractRequest> {
  public:
    virtual std::string NewBillID() const = 0;
};

//! A window's name with the request it is opened with and the kind of window it is, so that the
//! compiler checks what each entry method hands over.
template <class Request, class Window = RequestWindow<Request>>
struct WindowName {
    const char* text;
};

//! The windows that the entry methods of Business open.
namespace Windows {
inline constexpr WindowName<ScanEntryRequest> Boxes{"frmBoxes"};
inline constexpr WindowName<ScanEntryRequest> BoxesBySm{"frmBoxesBySm"};
inline constexpr WindowName<ScanEntryRequest> GoodsLabel{"frmGoodsLabel"};
inline constexpr WindowName<CounteractRequest, CounteractWindow> Counteract{"frmCounteract"};
inline constexpr WindowName<StockRequest> Stock{"frmStock"};
inline constexpr WindowName<StockRequest> SaleStockForSorting{"frmSaleStockForSorting"};
inline constexpr WindowName<ImportRequest> ImportData{"frmImportData"};
inline constexpr WindowName<ProcSizeImportRequest> ImportProcSizeData{"frmImportProcSizeData"};
inline constexpr WindowName<MaintenanceRequest> Update{"frmUpdate"};
inline constexpr WindowName<MaintenanceRequest> Backup{"frmBackup"};
inline constexpr WindowName<MaintenanceRequest> Restore{"frmRestore"};
inline constexpr WindowName<MaintenanceRequest> ClearData{"frmClearData"};
}  // namespace Windows

//! Windows by name. Each window subsystem registers its own; a factory may hand out the same
//! instance again (single-instance windows).
class EntryWindows {
  public:
    template <class Window>
    using Factory = std::function<std::shared_ptr<Window>()>;

    template <class Request, class Window>
    static void Register(WindowName<Request, Window> name,
                         std::type_identity_t<Factory<Window>> factory) {
        RegisterFactory(name.text, std::move(factory));
    }
    static void Unregister(std::string_view name);
    static bool IsRegistered(std::string_view name);

    //! Throws LumoError when no window of that name is part of this build, or when the one
    //! registered under that name is not of the kind the name says.
    template <class Request, class Window>
    static std::shared_ptr<Window> Create(WindowName<Request, Window> name) {
        auto window = std::dynamic_pointer_cast<Window>(CreateWindow(name.text));
        if (!window) WrongKind(name.text);
        return window;
    }

  private:
    static void RegisterFactory(std::string name, Factory<EntryWindow> factory);
    static std::shared_ptr<EntryWindow> CreateWindow(std::string_view name);
    [[noreturn]] static void WrongKind(std::string_view name);
};

}  // namespace LumoBusiness63
