/*
 * Registry of named EntryWindow factories: RegisterFactory, Unregister and IsRegistered work on
 * one process-wide NamedRegistry. CreateWindow builds a window from it, throwing a NotSupported
 * LumoError when the name is unknown, its factory is empty or the factory returns null.
 */
#include "LumoBusiness63/EntryWindows.h"

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/NamedRegistry.h"

namespace LumoBusiness63 {

namespace {
// Function-local static, built on first use, so registration from other static initialisers does
// not meet an unbuilt registry.
NamedRegistry<EntryWindows::Factory<EntryWindow>>& Factories() {
    static NamedRegistry<EntryWindows::Factory<EntryWindow>> factories;
    return factories;
}
}  // namespace

void EntryWindows::RegisterFactory(std::string name, Factory<EntryWindow> factory) {
    Factories().Register(std::move(name), std::move(factory));
}

void EntryWindows::Unregister(std::string_view name) {
    Factories().Unregister(name);
}

bool EntryWindows::IsRegistered(std::string_view name) {
    return Factories().Contains(name);
}

std::shared_ptr<EntryWindow> EntryWindows::CreateWindow(std::string_view name) {
    const auto factory = Factories().Get(name);
    if (!factory || !*factory)
        throw LumoError(ErrorNumber::NotSupported, "The window " + std::string(name) +
                                                       " is not part of this build of the library");
    auto window = (*factory)();
    if (!window)
        throw LumoError(ErrorNumber::NotSupported,
                        "The window " + std::string(name) + " could not be created");
    return window;
}

// Always throws; it is the error for a registered window that does not take the named request.
void EntryWindows::WrongKind(std::string_view name) {
    throw LumoError(ErrorNumber::NotSupported, "The window registered as " + std::string(name) +
                                                   " does not take the request of that name");
}

}  // namespace LumoBusiness63
