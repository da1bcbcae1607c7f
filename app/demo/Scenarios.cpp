#include "Scenarios.h"

#include "DemoHost.h"
#include "ScenarioSupport.h"

namespace LumoDemo {

std::vector<Scenario>& Scenarios() {
    static std::vector<Scenario> all;
    return all;
}

void RegisterScenario(Scenario scenario) {
    Scenarios().push_back(std::move(scenario));
}

namespace {

// The host itself: its session values and the entry methods this build of the library offers.
std::string RunHostWindow(DemoHost& host, const std::string& screenshot) {
    host.resize(900, 600);
    host.show();
    const std::string error = SaveScreenshot(host, screenshot);
    host.hide();
    return error;
}

const bool registered =
    (RegisterScenario({"host",
                       "The demo host's main window: session values and the entry "
                       "methods of this library build",
                       RunHostWindow}),
     true);

}  // namespace
}  // namespace LumoDemo
