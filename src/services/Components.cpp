/*
 * Creates components by name, first from factories registered in the process and then from
 * shared-library plugins in a folder. Create asks the registered factory first. If there is no
 * factory, or it returns null, Create loads <folder>/<progId>.so and calls its LumoCreateComponent
 * entry. The folder is a process-wide setting guarded by a mutex; when it is unset, it defaults to
 * a components subfolder of the library path.
 */
#include "LumoBusiness63/services/Components.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "LumoBusiness63/data/NamedRegistry.h"
#include "LumoBusiness63/data/Value.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

namespace {

struct Registry {
    NamedRegistry<Components::Factory, NameMatch::IgnoreCase> factories;
    std::mutex mutex;  // the plugin folder
    std::string pluginFolder;
};

Registry& TheRegistry() {
    // One process-wide instance, built on first use.
    static Registry r;
    return r;
}

using CreateFn = Component* (*)(const char*);

std::shared_ptr<Component> FromPlugin(const std::string& folder, const std::string& progId) {
    // The file name uses progId exactly as it was passed.
    const std::string path = (std::filesystem::path(folder) / (progId + ".so")).string();
    // A missing file returns null so that Create can report its own error; a file that exists but
    // cannot be loaded throws.
    if (!std::filesystem::exists(path)) return nullptr;
    // Plugins stay loaded for the life of the process: their objects may outlive any caller.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw LumoError(
            CannotCreateComponent,
            "The component '" + progId + "' cannot be loaded from " + path + ": " + dlerror());
    auto create = reinterpret_cast<CreateFn>(dlsym(handle, "LumoCreateComponent"));
    if (!create)
        throw LumoError(CannotCreateComponent,
                        "The plugin " + path + " has no LumoCreateComponent entry");
    Component* raw = create(progId.c_str());
    if (!raw)
        throw LumoError(CannotCreateComponent,
                        "The plugin " + path + " did not create '" + progId + "'");
    return std::shared_ptr<Component>(raw);
}

}  // namespace

void Components::Register(const std::string& progId, Factory factory) {
    TheRegistry().factories.Register(progId, std::move(factory));
}

void Components::Unregister(const std::string& progId) {
    TheRegistry().factories.Unregister(progId);
}

void Components::SetPluginFolder(const std::string& folder) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.pluginFolder = folder;
}

std::string Components::PluginFolder() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // An empty setting, including one explicitly set to "", selects the default folder.
    return r.pluginFolder.empty() ? GetLibraryPath() + "components/" : r.pluginFolder;
}

std::shared_ptr<Component> Components::Create(const std::string& progId) {
    const Factory factory = TheRegistry().factories.Get(progId).value_or(nullptr);
    if (factory) {
        // A factory may return null to hand the name over to the plugin lookup.
        if (auto c = factory()) return c;
    }
    const std::string folder = PluginFolder();
    if (auto c = FromPlugin(folder, progId)) return c;
    throw LumoError(CannotCreateComponent, "ActiveX component can't create object: '" + progId +
                                               "' is neither built in nor a plugin in " + folder);
}

}  // namespace LumoBusiness63
