#pragma once

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! How a registry compares names.
enum class NameMatch { Exact, IgnoreCase };

//! Entries by name, safe to use from several threads. A name registered again replaces its entry
//! where it stands; a new name goes first, so that iteration meets the newest entries first. An
//! entry stays at its address until its name is unregistered, so Find's pointer may be kept.
template <class Entry, NameMatch Match = NameMatch::Exact>
class NamedRegistry {
  public:
    void Register(std::string name, Entry entry) {
        std::lock_guard lock(mutex_);
        if (auto it = Position(name); it != entries_.end()) {
            it->second = std::move(entry);
            return;
        }
        entries_.emplace_front(std::move(name), std::move(entry));
    }

    //! False when nothing had that name.
    bool Unregister(std::string_view name) {
        std::lock_guard lock(mutex_);
        auto it = Position(name);
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    }

    bool Contains(std::string_view name) const {
        std::lock_guard lock(mutex_);
        return Position(name) != entries_.end();
    }

    //! nullptr when nothing has that name.
    const Entry* Find(std::string_view name) const {
        std::lock_guard lock(mutex_);
        auto it = Position(name);
        return it == entries_.end() ? nullptr : &it->second;
    }

    //! A copy of the entry, taken under the lock.
    std::optional<Entry> Get(std::string_view name) const {
        std::lock_guard lock(mutex_);
        auto it = Position(name);
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }

    //! The names as registered, newest first.
    std::vector<std::string> Names() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> names;
        for (const auto& [name, entry] : entries_) names.push_back(name);
        return names;
    }

    //! A copy of every entry, newest first.
    std::vector<Entry> Entries() const {
        std::lock_guard lock(mutex_);
        std::vector<Entry> entries;
        for (const auto& [name, entry] : entries_) entries.push_back(entry);
        return entries;
    }

  private:
    using List = std::list<std::pair<std::string, Entry>>;

    static bool Same(std::string_view a, std::string_view b) {
        if constexpr (Match == NameMatch::IgnoreCase)
            return EqualsNoCase(a, b);
        else
            return a == b;
    }
    typename List::iterator Position(std::string_view name) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const auto& e) { return Same(e.first, name); });
    }
    typename List::const_iterator Position(std::string_view name) const {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const auto& e) { return Same(e.first, name); });
    }

    mutable std::mutex mutex_;
    List entries_;
};

}  // namespace LumoBusiness63
