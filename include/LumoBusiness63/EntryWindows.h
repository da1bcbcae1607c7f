#pragma once

#include <functional>
#include <memory>
#include <string>

#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! A window that an entry method of Business opens: its write-only properties are set before it
//! loads, then it is shown.
class EntryWindow {
public:
    virtual ~EntryWindow() = default;
    virtual void SetProperty(const std::string& name, const Value& value) = 0;
    virtual void SetRecordset(const std::string& name, std::shared_ptr<Recordset> recordset);
    //! A readable property (NewBillID of the counteract window); empty by default.
    virtual Value GetProperty(const std::string& name);
    //! Shows the window and returns when it has closed.
    virtual void ShowModal() = 0;
    //! Shows the window and returns at once; modal unless the window says otherwise.
    virtual void ShowModeless() { ShowModal(); }
};

//! Windows by name ("frmBoxes", "frmGoodsLabel", ...). Each window subsystem registers its own;
//! a factory may hand out the same instance again (single-instance windows).
class EntryWindows {
public:
    using Factory = std::function<std::shared_ptr<EntryWindow>()>;
    static void Register(const std::string& name, Factory factory);
    static void Unregister(const std::string& name);
    static bool IsRegistered(const std::string& name);
    //! Throws LumoError when no window of that name is part of this build.
    static std::shared_ptr<EntryWindow> Create(const std::string& name);
};

}  // namespace LumoBusiness63
