#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LumoBusiness63/data/Field.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! A compiled Filter or Find criterion: comparisons "Field op value" joined by AND or OR, with
//! the platform's rules on grouping, wildcards and literals. Compile throws LumoError naming the
//! cause of a malformed text, an unknown field or incompatible types.
class Criteria {
  public:
    struct Node;
    static std::shared_ptr<Criteria> Compile(std::string_view text,
                                             const std::vector<FieldDef>& fields,
                                             bool singleClause = false);
    bool Matches(const std::vector<Value>& row) const;
    //! For a criterion that is one comparison of a field with a text, "Field = 'text'": the
    //! field's index and the text. A text value then matches exactly when it compares equal
    //! without regard to case and trailing blanks; null never matches. Nothing otherwise.
    std::optional<std::pair<int, std::string>> TextEquality() const;
    ~Criteria();

  private:
    std::unique_ptr<Node> root_;
};

}  // namespace LumoBusiness63
