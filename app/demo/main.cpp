// lumo-demo: the demo host.
//   lumo-demo [--data DIR]                               the interactive host
//   lumo-demo [--data DIR] --scenario NAME --screenshot FILE   one scripted window run
//   lumo-demo [--data DIR] --all-scenarios DIR            every scenario, PNGs into DIR
//   lumo-demo --list-scenarios
// Without --data the database lives in demo-database/ of the build folder (or $LUMO_DEMO_DATA),
// the folder `./run demo` uses. Without a display, every run but the interactive one goes
// offscreen by itself.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "DemoHost.h"
#include "LumoBusiness63/data/LumoError.h"
#include "Scenarios.h"

namespace {

// The host lives in <build>/app/demo/; the database beside the build's other products.
std::filesystem::path DefaultDataFolder() {
    if (const char* chosen = std::getenv("LUMO_DEMO_DATA"); chosen && *chosen) return chosen;
    const std::filesystem::path build =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / ".." / "..";
    if (std::filesystem::exists(build / "CMakeCache.txt"))
        return std::filesystem::weakly_canonical(build / "demo-database");
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
           "/lumo-demo";
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// Scripted runs and the informative options need no screen: without one they go offscreen
// instead of failing to connect to a display.
void ChoosePlatform(int argc, char** argv) {
    if (HasDisplay() || std::getenv("QT_QPA_PLATFORM")) return;
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--scenario", "--screenshot", "--all-scenarios",
                                   "--list-scenarios", "--help", "-h", "--help-all", "-?"})
            if (std::strncmp(argv[i], option, std::strlen(option)) == 0) {
                setenv("QT_QPA_PLATFORM", "offscreen", 1);
                return;
            }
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
    ChoosePlatform(argc, argv);
    if (!HasDisplay() && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "lumo-demo: no display. Run a scenario offscreen with --scenario NAME "
                     "--screenshot FILE (see --list-scenarios), or every one with ./run demo.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("lumo-demo");
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"data",
                      "Data folder of the demo database (default: demo-database/ of the build "
                      "folder, or $LUMO_DEMO_DATA).",
                      "DIR"});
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
