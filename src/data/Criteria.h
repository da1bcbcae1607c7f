#pragma once

#include <memory>
#include <string_view>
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
    ~Criteria();

private:
    std::unique_ptr<Node> root_;
};

}  // namespace LumoBusiness63
