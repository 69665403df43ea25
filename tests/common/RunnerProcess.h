#pragma once
// Runs a runner program as a process of its own: in the given folder, without a window, its save
// area in the folder, standard output and error written to files there and read back.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/TestFiles.h"

namespace testsupport {

struct RunnerRun {
    int exitCode = -1; // -1 when the process did not end by exiting
    std::string out, errors;
};

// `environment`: VAR=value words for the shell, before the program; `arguments`: after
// "-game <dataFile>". Both are shell text, quoted by the caller where needed.
inline RunnerRun RunRunner(const std::filesystem::path& folder, const std::string& runner,
                           const std::string& dataFile, const std::string& environment,
                           const std::string& arguments) {
    const std::string command = "cd '" + folder.string() + "' && XDG_DATA_HOME='" +
                                (folder / "data").string() + "' KILNWORKS_NO_WINDOW=1 " + environment + " '" +
                                runner + "' -game " + dataFile + " " + arguments +
                                " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    RunnerRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(folder / "stdout.txt");
    run.errors = ReadFile(folder / "stderr.txt");
    return run;
}

} // namespace testsupport
