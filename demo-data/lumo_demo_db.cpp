// lumo-demo-db create <server folder> <catalog> [--scale small|large]
// lumo-demo-db package <file>      the sample upgrade package (UpdateDB.MDB)
#include <cstring>
#include <iostream>

#include "DemoDatabase.h"
#include "LumoBusiness63/data/LumoError.h"

namespace {

// Exit code 2 marks a usage error, apart from 1 for a failed run.
int Usage() {
    std::cerr << "usage: lumo-demo-db create <server folder> <catalog> [--scale small|large]\n"
                 "       lumo-demo-db package <file>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace LumoBusiness63;
    // Tested first: exactly the command and a file.
    if (argc == 3 && std::strcmp(argv[1], "package") == 0) {
        try {
            DemoData::WriteSampleUpgradePackage(argv[2]);
            std::cout << argv[2] << "\n";
            return 0;
        } catch (const LumoError& e) {
            std::cerr << "lumo-demo-db: " << e.Description() << "\n";
            return 1;
        }
    }
    // Four arguments mean create, folder and catalog; six add "--scale" and its value.
    if (argc != 4 && argc != 6) return Usage();
    if (std::strcmp(argv[1], "create") != 0) return Usage();
    try {
        DemoData::Scale scale = DemoData::Scale::Small;
        if (argc == 6) {
            if (std::strcmp(argv[4], "--scale") != 0) return Usage();
            scale = DemoData::ParseScale(argv[5]);
        }
        // Creates the folder and any parents, and does nothing if it exists. A filesystem error
        // lands in the std::exception handler.
        std::filesystem::create_directories(argv[2]);
        std::cout << DemoData::CreateDemoDatabase(argv[2], argv[3], scale).string() << "\n";
        return 0;
    } catch (const LumoError& e) {
        std::cerr << "lumo-demo-db: " << e.Description() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "lumo-demo-db: " << e.what() << "\n";
    }
    return 1;
}
