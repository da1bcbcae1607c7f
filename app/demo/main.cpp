// lumo-demo: the demo host.
//   lumo-demo [--data DIR]                               the interactive host
//   lumo-demo [--data DIR] --scenario NAME --screenshot FILE   one scripted window run
//   lumo-demo [--data DIR] --all-scenarios DIR            every scenario, PNGs into DIR
//   lumo-demo --list-scenarios
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <filesystem>

#include "DemoHost.h"
#include "LumoBusiness63/data/LumoError.h"
#include "Scenarios.h"

namespace {

std::filesystem::path DefaultDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
           "/lumo-demo";
}

int RunScenario(LumoDemo::DemoHost& host, const LumoDemo::Scenario& s, const std::string& png) {
    const std::string error = s.run(host, png);
    if (!error.empty()) {
        std::fprintf(stderr, "scenario %s failed: %s\n", s.name.c_str(), error.c_str());
        return 1;
    }
    std::printf("%-28s %s\n", s.name.c_str(), png.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("lumo-demo");
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"data", "Data folder of the demo database.", "DIR"});
    parser.addOption({"scenario", "Run one scripted scenario.", "NAME"});
    parser.addOption({"screenshot", "Where the scenario saves its picture.", "FILE"});
    parser.addOption({"all-scenarios", "Run every scenario, pictures into DIR.", "DIR"});
    parser.addOption({"list-scenarios", "List the scenarios."});
    parser.process(app);

    if (parser.isSet("list-scenarios")) {
        for (const auto& s : LumoDemo::Scenarios())
            std::printf("%-28s %s\n", s.name.c_str(), s.description.c_str());
        return 0;
    }
    const std::filesystem::path data =
        parser.isSet("data") ? std::filesystem::path(parser.value("data").toStdString())
                             : DefaultDataFolder();
    try {
        LumoDemo::DemoHost host(data);
        if (parser.isSet("all-scenarios")) {
            const std::string dir = parser.value("all-scenarios").toStdString();
            std::filesystem::create_directories(dir);
            int failures = 0;
            for (const auto& s : LumoDemo::Scenarios())
                failures += RunScenario(host, s, dir + "/" + s.name + ".png");
            return failures == 0 ? 0 : 1;
        }
        if (parser.isSet("scenario")) {
            const std::string name = parser.value("scenario").toStdString();
            for (const auto& s : LumoDemo::Scenarios())
                if (s.name == name) {
                    const std::string png = parser.isSet("screenshot")
                                                ? parser.value("screenshot").toStdString()
                                                : name + ".png";
                    return RunScenario(host, s, png);
                }
            std::fprintf(stderr, "no scenario named %s (see --list-scenarios)\n", name.c_str());
            return 2;
        }
        host.resize(900, 600);
        host.show();
        return app.exec();
    } catch (const LumoBusiness63::LumoError& e) {
        std::fprintf(stderr, "lumo-demo: %s\n", e.Description().c_str());
        return 1;
    }
}
