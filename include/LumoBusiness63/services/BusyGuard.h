#pragma once

namespace LumoBusiness63 {

//! Sets a flag for the life of the guard and gives it back its earlier value, also on failure.
class BusyGuard {
  public:
    explicit BusyGuard(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~BusyGuard() { flag_ = previous_; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

  private:
    bool& flag_;
    bool previous_;
};

}  // namespace LumoBusiness63
