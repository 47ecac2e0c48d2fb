/*
 * Runs an external program under a time limit for tests, capturing its standard output and error
 * in numbered files under a log directory and reading them back into an Outcome. A shared atomic
 * counter gives each run distinct file names, so concurrent runs do not overwrite each other's
 * logs.
 */
#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace qv::testsupport {

std::vector<std::string> Outcome::errLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Outcome runProgram(const std::vector<std::string>& args, const std::filesystem::path& logs,
                   std::chrono::seconds limit) {
    static std::atomic<int> counter = 0;
    const int n = counter++;
    const std::filesystem::path out = logs / ("out" + std::to_string(n) + ".txt");
    const std::filesystem::path err = logs / ("err" + std::to_string(n) + ".txt");
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Outcome run;
    // argv[0] is used as a path, since posix_spawn does not search PATH. If spawning fails, status
    // keeps Outcome's default, and slurp yields empty text for files that were never created.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        bool killed = false;
        // Polls every 5 ms; past the deadline the child is killed and reaped, and status is left
        // unset.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A death by signal maps to 128 plus the signal number, so a SIGSEGV (11) gives 139.
        if (!killed) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = slurp(out);
    run.err = slurp(err);
    return run;
}

std::string describe(const Outcome& run) {
    std::string text = "status " + std::to_string(run.status);
    text.append("\nstdout:\n").append(run.out).append("\nstderr:\n").append(run.err);
    return text;
}

}  // namespace qv::testsupport
