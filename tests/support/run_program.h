// Runs a program of the build as a separate process and captures what it prints.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::testsupport {

// How a run ended and what it printed.
struct Outcome {
    int status = -1;  // exit status, 128 + signal, or -1 when it could not start or was killed
    std::string out, err;
    // Lines of standard error.
    std::vector<std::string> errLines() const;
};

// Runs `argv` (argv[0] the program's path) with standard output and error captured through
// files in `logs`; a run that takes longer than `limit` is killed (status -1).
Outcome runProgram(const std::vector<std::string>& argv, const std::filesystem::path& logs,
                   std::chrono::seconds limit = std::chrono::seconds(60));

// The status and both outputs, for a failure message.
std::string describe(const Outcome& run);

// The whole content of `file` (empty when it cannot be read).
std::string slurp(const std::filesystem::path& file);

}  // namespace qv::testsupport
