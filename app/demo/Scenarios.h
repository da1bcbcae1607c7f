#pragma once

#include <functional>
#include <string>
#include <vector>

namespace LumoDemo {

class DemoHost;

//! A scripted run of one window: it opens the window through the host, acts on it as an operator
//! would, saves a screenshot to the given path and closes it. Returns an error text, or "".
struct Scenario {
    std::string name;
    std::string description;
    std::function<std::string(DemoHost&, const std::string& screenshot)> run;
};

std::vector<Scenario>& Scenarios();
void RegisterScenario(Scenario scenario);

}  // namespace LumoDemo
