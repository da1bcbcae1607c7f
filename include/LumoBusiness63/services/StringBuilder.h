#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace LumoBusiness63 {

//! A string accumulator for statement texts: parts in the order added, joined by ToString.
class StringBuilder {
  public:
    //! Adds value followed by SplitChar as the next part.
    void Append(std::string_view value);
    //! Adds value followed by CR LF as the next part.
    void AppendLine(std::string_view value);
    //! All parts joined with nothing between them (a SplitChar also follows the last part).
    std::string ToString() const;
    //! Removes every part; SplitChar stays.
    void Clear();

    const std::string& SplitChar() const { return splitChar_; }
    void SplitChar(std::string splitChar) { splitChar_ = std::move(splitChar); }

  private:
    std::vector<std::string> parts_;
    std::string splitChar_;
};

}  // namespace LumoBusiness63
