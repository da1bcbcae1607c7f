#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace LumoBusiness63::ImportDetail {

//! The dictionary answers the bill-line import needs for the goods items of one file, read with
//! a few statements for all of them instead of some for every line: whether the operator may
//! use the item (its brand), and its colours, lengths and sizes with their size columns. Texts
//! compare as the business database compares them: letters without regard to case, trailing
//! blanks ignored.
class GoodsDictionary {
  public:
    //! Reads the answers for these goods numbers for the operator.
    void Load(const std::vector<std::string>& goods, const std::string& operatorNo);

    //! A text as the questions below take it: letters in upper case, trailing blanks removed.
    static std::string Fold(const std::string& text);

    // The questions take folded texts.
    bool Exists(const std::string& goods) const;
    bool HasColour(const std::string& goods, const std::string& colour) const;
    bool HasLength(const std::string& goods, const std::string& length) const;
    bool HasSize(const std::string& goods, const std::string& size) const;
    //! The size column ("S3") of the size name; "" when the item has no such size.
    std::string FieldOfSize(const std::string& goods, const std::string& size) const;

  private:
    std::unordered_set<std::string> goods_, colours_, lengths_;
    std::unordered_map<std::string, std::string> sizes_;  // goods + size -> column
};

}  // namespace LumoBusiness63::ImportDetail
