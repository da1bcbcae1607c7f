#pragma once

#include <cstdint>
#include <vector>

namespace LumoBusiness63::DemoData {

//! SplitMix64: a small generator whose sequence is fixed by its seed alone, so the demo data are
//! the same with every compiler, library and machine (unlike the standard distributions).
class DemoRandom {
  public:
    explicit DemoRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    //! 0 <= result < bound (bound > 0).
    int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }
    //! low <= result <= high.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    //! True with the given chance in percent.
    bool Percent(int chance) { return Below(100) < chance; }
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
    }

  private:
    std::uint64_t state_;
};

}  // namespace LumoBusiness63::DemoData
