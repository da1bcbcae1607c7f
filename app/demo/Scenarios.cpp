#include "Scenarios.h"

namespace LumoDemo {

std::vector<Scenario>& Scenarios() {
    static std::vector<Scenario> all;
    return all;
}

void RegisterScenario(Scenario scenario) { Scenarios().push_back(std::move(scenario)); }

}  // namespace LumoDemo
