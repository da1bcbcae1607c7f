#include "LumoBusiness63/EntryWindows.h"

#include <map>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

namespace {
std::map<std::string, EntryWindows::Factory>& Factories() {
    static std::map<std::string, EntryWindows::Factory> factories;
    return factories;
}
}  // namespace

void EntryWindow::SetRecordset(const std::string& name, std::shared_ptr<Recordset>) {
    throw LumoError(ErrorNumber::ItemNotFound, "The window has no record-set property '" + name + "'");
}

Value EntryWindow::GetProperty(const std::string&) { return {}; }

void EntryWindows::Register(const std::string& name, Factory factory) {
    Factories()[name] = std::move(factory);
}

void EntryWindows::Unregister(const std::string& name) { Factories().erase(name); }

bool EntryWindows::IsRegistered(const std::string& name) { return Factories().contains(name); }

std::shared_ptr<EntryWindow> EntryWindows::Create(const std::string& name) {
    auto it = Factories().find(name);
    if (it == Factories().end() || !it->second)
        throw LumoError(ErrorNumber::NotSupported,
                        "The window " + name + " is not part of this build of the library");
    auto window = it->second();
    if (!window)
        throw LumoError(ErrorNumber::NotSupported, "The window " + name + " could not be created");
    return window;
}

}  // namespace LumoBusiness63
