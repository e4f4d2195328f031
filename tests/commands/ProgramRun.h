// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the quorin program itself, as a person or a script would.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct TProgramRun {
    int Status = -1;        // the exit status; -1 when it did not exit by itself
    bool Blocked = false;   // still running at the deadline, then killed
    std::string Out;
    std::string Errors;
};

struct TProgramOptions {
    // Variables left out of the program's environment.
    std::vector<std::string> Unset;
    // Run as this user (only a root test run can switch).
    uid_t User = 0;
    gid_t Group = 0;
    bool SwitchUser = false;
    // A limit on the size of files the program writes; 0 for none.
    rlim_t FileSizeLimit = 0;
    std::chrono::seconds Deadline{60};
};

// Permissions do not stop root: a root test run runs the program as
// "nobody" instead. False when it must but there is no such user.
inline bool UnprivilegedWhenRoot(TProgramOptions& options)
{
    if (::geteuid() != 0)
        return true;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        return false;
    options.SwitchUser = true;
    options.User = nobody->pw_uid;
    options.Group = nobody->pw_gid;
    return true;
}

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& unset)
{
    std::vector<std::string> kept;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool drop = false;
        for (const std::string& u : unset)
            drop = drop || name == u;
        if (!drop)
            kept.push_back(variable);
    }
    return kept;
}

// `scratch` is a folder for the captured output.
inline TProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& scratch,
                              const TProgramOptions& options = {})
{
    const std::string outPath = scratch + "/program.out", errPath = scratch + "/program.err";
    std::vector<std::string> environment = EnvironmentWithout(options.Unset);
    std::vector<char*> argv{const_cast<char*>(QUORIN_PROGRAM)};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0666);
        const int err = ::open(errPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0666);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (options.FileSizeLimit != 0) {
            // Like a full disk: the write fails instead of the signal ending the program.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{options.FileSizeLimit, options.FileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.SwitchUser && (::setgroups(0, nullptr) != 0 || ::setgid(options.Group) != 0 || ::setuid(options.User) != 0))
            std::_Exit(125);
        ::execve(argv[0], argv.data(), envp.data());
        std::_Exit(127);
    }
    TProgramRun run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + options.Deadline;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.Blocked = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!run.Blocked && WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    run.Out = ReadWhole(outPath);
    run.Errors = ReadWhole(errPath);
    return run;
}
