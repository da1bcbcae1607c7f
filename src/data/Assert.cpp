#include "LumoBusiness63/data/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace LumoBusiness63 {

void AssertionFailed(const char* file, int line, const char* condition,
                     std::string_view message) noexcept {
    // One write, so that the report is not torn by another thread's output.
    const std::string report = std::string(file) + ":" + std::to_string(line) +
                               ": assertion failed: " + condition + ": " + std::string(message) +
                               "\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace LumoBusiness63
