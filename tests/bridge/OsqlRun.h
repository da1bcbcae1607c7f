#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace LumoBusiness63::Testing {

//! What a run of a program printed (standard output and error) and its exit code.
struct ToolRun {
    int exitCode;
    std::string output;
};

//! Runs a shell command; standard error goes with standard output.
inline ToolRun RunCommand(const std::string& commandLine) {
    const std::string command = commandLine + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, ""};
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

//! Runs the built osql with the arguments; environment is put before the command ("VAR=x").
inline ToolRun RunOsql(const std::string& arguments, const std::string& environment = "") {
    return RunCommand(environment + " " + OSQL_PATH + " " + arguments);
}

}  // namespace LumoBusiness63::Testing
