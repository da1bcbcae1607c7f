#include "LumoBusiness63/services/RecordWinPos.h"

#include <cmath>
#include <functional>

#include "LumoBusiness63/data/Value.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

namespace {

constexpr const char* Section = "WindowLocation";

// Applies the record field that ends at the index-th "|", if a "|" follows it and it is a number.
void ApplyField(const std::string& record, int index, const std::function<void(long)>& apply) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = record.find('|', start);
        if (start == std::string::npos) return;
        ++start;
    }
    const std::size_t end = record.find('|', start);
    if (end == std::string::npos) return;
    const auto number = ParseNumber(record.substr(start, end - start));
    if (!number) return;
    try {
        apply(std::lround(*number));
    } catch (...) {
        // A position the window refuses is skipped; the others still apply.
    }
}

}  // namespace

RecordWinPos::RecordWinPos() {
    try {
        appPath_ = GetLibraryPath();
    } catch (...) {
        // Without the library's folder the positions are kept relative to the working folder.
    }
}

std::string RecordWinPos::KeyOf(const std::string& caption) {
    return caption.substr(0, caption.find(' '));
}

void RecordWinPos::Load() noexcept {
    try {
        if (!form_) return;
        const std::string record =
            TrimBlanks(ReadIni(KeyOf(form_->Caption()), Section, appPath_ + fileName_));
        if (record.empty()) return;
        if (record.back() == '1' || record.back() == '2') {
            form_->SetState(record.back() - '0');
            return;
        }
        WindowPlacement& w = *form_;
        ApplyField(record, 0, [&](long v) { w.SetLeft(v); });
        ApplyField(record, 1, [&](long v) { w.SetTop(v); });
        ApplyField(record, 2, [&](long v) { w.SetWidth(v); });
        ApplyField(record, 3, [&](long v) { w.SetHeight(v); });
    } catch (...) {
        // An unreadable record leaves the window where its design puts it.
    }
}

void RecordWinPos::Save() noexcept {
    try {
        if (!form_ || form_->Minimised()) return;
        const WindowPlacement& w = *form_;
        const std::string record = std::to_string(w.Left()) + "|" + std::to_string(w.Top()) + "|" +
                                   std::to_string(w.Width()) + "|" + std::to_string(w.Height()) +
                                   "|" + std::to_string(w.State());
        WriteIni(record, KeyOf(w.Caption()), Section, appPath_ + fileName_);
    } catch (...) {
        // The window is closing: a position that cannot be written is simply not remembered.
    }
}

}  // namespace LumoBusiness63
