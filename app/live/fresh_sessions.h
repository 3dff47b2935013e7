#pragma once

// The fresh portal sessions of the hand-off, by tender ID. The map is bounded
// twice: it keeps the most recently used sessions only, so a monitor left
// open for weeks does not grow without end, and it forgets a session once the
// portal would have ended it, so the browser is never handed a dead one.
// Not synchronised: the hand-off's session lock guards it.

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace ovn::live {

template <class Value>
class BoundedSessionMap {
public:
    using Clock = std::chrono::steady_clock;

    BoundedSessionMap(std::size_t capacity, Clock::duration max_age)
        : capacity_(capacity), max_age_(max_age) {}

    // The value stored under `key` when it is younger than the age limit; a
    // found entry becomes the most recently used, an aged one is dropped.
    std::optional<Value> find(const std::string& key, Clock::time_point now = Clock::now()) {
        auto it = entries_.find(key);
        if (it == entries_.end())
            return std::nullopt;
        if (now - it->second.made > max_age_) {
            erase(it);
            return std::nullopt;
        }
        use_order_.splice(use_order_.end(), use_order_, it->second.use);
        return it->second.value;
    }

    // Stores `value` under `key` (replacing an earlier one), then drops the
    // least recently used entries beyond the capacity.
    void store(const std::string& key, Value value, Clock::time_point now = Clock::now()) {
        if (auto it = entries_.find(key); it != entries_.end())
            erase(it);
        use_order_.push_back(key);
        entries_.emplace(key, Entry{std::move(value), now, std::prev(use_order_.end())});
        while (entries_.size() > capacity_)
            erase(entries_.find(use_order_.front()));
    }

    std::size_t size() const { return entries_.size(); }
    void clear() {
        entries_.clear();
        use_order_.clear();
    }

private:
    struct Entry {
        Value value;
        Clock::time_point made;
        std::list<std::string>::iterator use;
    };
    using Entries = std::map<std::string, Entry>;

    void erase(typename Entries::iterator it) {
        use_order_.erase(it->second.use);
        entries_.erase(it);
    }

    std::size_t capacity_;
    Clock::duration max_age_;
    Entries entries_;
    std::list<std::string> use_order_;  // least recently used first
};

// Sessions kept for the hand-off, and how long one is trusted: servlet
// containers end an idle session after 30 minutes unless told otherwise.
inline constexpr std::size_t PORTAL_SESSION_LIMIT = 32;
inline constexpr std::chrono::minutes PORTAL_SESSION_MAX_AGE{25};

}  // namespace ovn::live
