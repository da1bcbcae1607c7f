// lumo-agent run-due -S <server folder> [--now "YYYY-MM-DD HH:MM:SS"]
// Runs the due jobs of the embedded engine's msdb once; a systemd timer calls it every minute
// (docs/scheduled-backups.md).
#include <cstring>
#include <iostream>
#include <string>

#include "Agent.h"
#include "LumoBusiness63/data/LumoError.h"

namespace {

// Exit status 2 marks a usage error, which keeps it apart from status 1 for failed jobs.
int Usage() {
    std::cerr << "usage: lumo-agent run-due -S <server folder> [--now \"YYYY-MM-DD HH:MM:SS\"]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace LumoBusiness63;
    // The first argument must be exactly "run-due". Any other first word, or none at all, prints
    // the usage text.
    if (argc < 2 || std::strcmp(argv[1], "run-due") != 0) return Usage();
    std::string folder;
    // The run uses the clock's time unless --now replaces it, so due jobs can be run as at a
    // chosen moment.
    DateTime now = DateTime::Now();
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // Every option takes a value, so an option in last place is a usage error instead of a
        // read past argv.
        if (i + 1 >= argc) return Usage();
        if (option == "-S") {
            folder = argv[++i];
        } else if (option == "--now") {
            auto given = DateTime::Parse(argv[++i]);
            if (!given) return Usage();
            now = *given;
        } else {
            return Usage();
        }
    }
    if (folder.empty()) return Usage();
    try {
        bool failed = false;
        // When no job is due, nothing is printed and the exit status is 0.
        for (const LumoAgent::JobRun& run : LumoAgent::RunDueJobs(folder, now)) {
            std::cout << run.job << ": " << (run.succeeded ? "succeeded" : "failed: " + run.message)
                      << "\n";
            failed = failed || !run.succeeded;
        }
        return failed ? 1 : 0;
    } catch (const LumoError& e) {
        std::cerr << "lumo-agent: " << e.Description() << "\n";
        return 1;
    }
}
