// qvwintest: the Windows test host. Runs a scenario file on a plug-in DLL loaded by the
// Windows loader and prints the results in the same text as `qvhost scenario` prints for
// the libraries of this machine's build:
//   qvwintest SCENARIO DLL_FOLDER
// Exit status: 0 when the scenario ran, 1 when the plug-in could not be opened or started,
// 2 for bad arguments or an unreadable scenario.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "plugin_error.h"
#include "plugin_folder.h"
#include "runner.h"
#include "scenario.h"
#include "windows_module.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::cerr << "usage: qvwintest SCENARIO DLL_FOLDER\n";
        return 2;
    }
    // The text is compared byte for byte with the Linux host's: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    const fs::path file = argv[1], folder = argv[2];
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error(file.string() + ": cannot open for reading");
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const qv::scenario::Scenario plan = qv::scenario::parseScenario(text, file.string());
        const int status = qv::scenario::runScenario(
            plan,
            [&folder](const std::string& name) -> std::unique_ptr<qv::host::PluginModule> {
                const auto deliverable = qv::host::deliverableName(name);
                if (!deliverable) throw qv::host::PluginError("no plug-in named '" + name + "'");
                return std::make_unique<qv::wintest::WindowsModule>(folder /
                                                                    (*deliverable + ".dll"));
            },
            std::cout);
        std::cout.flush();
        return status;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "qvwintest: " << e.what() << "\n";
        return 2;
    }
}
