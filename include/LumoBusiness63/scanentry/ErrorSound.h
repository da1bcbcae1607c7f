#pragma once

#include <string>

namespace LumoBusiness63 {

//! The error sound of the scanning windows (box and goods-label entry): AppPath "Qorm.INI",
//! section "BarCode", "PlaySound1" (numeric value not 0: on) and "SoundFile1" (trimmed).
struct ErrorSound {
    bool on = false;
    std::string file;

    //! Reads the two settings; a missing file or key leaves the sound off.
    static ErrorSound Read();
    //! A refusal as the operator hears and reads it: the sound (when on, without waiting), then
    //! the message through ShowMessage. ShowMessage's failures reach the caller.
    void Announce(const std::string& message) const;
};

}  // namespace LumoBusiness63
