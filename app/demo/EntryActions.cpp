#include "EntryActions.h"

#include <map>

namespace LumoDemo {

namespace {
std::map<std::string, EntryAction>& Actions() {
    static std::map<std::string, EntryAction> actions;
    return actions;
}
}  // namespace

void RegisterEntryAction(const std::string& window, EntryAction action) {
    Actions()[window] = std::move(action);
}

const EntryAction* FindEntryAction(const std::string& window) {
    auto it = Actions().find(window);
    return it == Actions().end() ? nullptr : &it->second;
}

}  // namespace LumoDemo
