// A sample site rule for box labels: the printed label carries the register's box number between
// Code 39 start and stop characters ("*") and split by hyphens for reading ("*B-0001*"); the
// rule gives back the register's form ("B0001"). Any other text passes unchanged.
#include <algorithm>
#include <cstring>
#include <string>

#include "LumoBusiness63/boxes/mdlBoxes.h"

namespace {

class PrintedLabelRule : public LumoBusiness63::BoxRulesComponent {
  public:
    void ProcessBoxNo(std::string& boxNo) override {
        if (boxNo.size() < 2 || boxNo.front() != '*' || boxNo.back() != '*') return;
        std::string inner = boxNo.substr(1, boxNo.size() - 2);
        inner.erase(std::remove(inner.begin(), inner.end(), '-'), inner.end());
        boxNo = inner;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) LumoBusiness63::Component* LumoCreateComponent(
    const char* progId) {
    if (!progId || std::strcmp(progId, LumoBusiness63::BoxRulesProgId) != 0) return nullptr;
    return new PrintedLabelRule;
}
