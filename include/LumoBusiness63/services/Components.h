#pragma once

#include <functional>
#include <memory>
#include <string>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

//! A companion component created by programmatic name ("LumoRun63.Utility", ...).
class Component {
  public:
    virtual ~Component() = default;
};

//! Error number when a component cannot be created (the platform's 429).
inline constexpr std::int32_t CannotCreateComponent = ErrorNumber::CannotCreateObject;

//! Companion components by programmatic name: factories linked in first, then a plugin
//! <plugin folder>/<ProgId>.so exporting
//!     extern "C" LumoBusiness63::Component* LumoCreateComponent(const char* progId);
//! The plugin folder is <library folder>/components/ unless set otherwise.
class Components {
  public:
    using Factory = std::function<std::shared_ptr<Component>()>;
    static void Register(const std::string& progId, Factory factory);
    static void Unregister(const std::string& progId);
    static void SetPluginFolder(const std::string& folder);
    static std::string PluginFolder();
    //! Throws LumoError(CannotCreateComponent) when neither a factory nor a plugin gives one.
    static std::shared_ptr<Component> Create(const std::string& progId);

    //! Create, and check that the component offers the interface T.
    template <class T>
    static std::shared_ptr<T> CreateAs(const std::string& progId) {
        auto c = std::dynamic_pointer_cast<T>(Create(progId));
        if (!c)
            throw LumoError(CannotCreateComponent,
                            "The component '" + progId + "' does not offer the expected interface");
        return c;
    }
};

}  // namespace LumoBusiness63
