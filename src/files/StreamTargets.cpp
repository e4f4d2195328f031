// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamTargets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <pthread.h>
#include <unistd.h>

namespace quorin {

namespace fs = std::filesystem;

namespace {

bool AllDigits(const std::string& text)
{
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// "/proc/PID/fd" or "/proc/PID/task/TID/fd" of this process, as the
// canonical form of /proc/self/fd, /proc/thread-self/fd or /dev/fd gives.
bool IsOwnDescriptorFolder(const fs::path& folder)
{
    const std::string own = "/proc/" + std::to_string(::getpid());
    const std::string text = folder.string();
    if (text == own + "/fd")
        return true;
    const std::string task = own + "/task/";
    if (text.rfind(task, 0) != 0 || text.size() < task.size() + 3 || text.substr(text.size() - 3) != "/fd")
        return false;
    return AllDigits(text.substr(task.size(), text.size() - task.size() - 3));
}

} // namespace

int OwnDescriptorNamedBy(const std::string& path)
{
    fs::path next = path;
    // Each step is one link further; as many as the system follows.
    for (int step = 0; step < 40; ++step) {
        std::error_code error;
        const fs::path folder = fs::canonical(next.has_parent_path() ? next.parent_path() : fs::path("."), error);
        const std::string name = next.filename().string();
        if (!error && AllDigits(name) && IsOwnDescriptorFolder(folder))
            return std::stoi(name);
        if (!fs::is_symlink(next, error))
            return -1;
        const fs::path named = fs::read_symlink(next, error);
        if (error)
            return -1;
        next = named.is_absolute() ? named : next.parent_path() / named;
    }
    return -1;
}

TQuietBrokenPipe::TQuietBrokenPipe()
{
    sigset_t pending;
    sigemptyset(&pending);
    FWasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, &FFormerMask);
}

TQuietBrokenPipe::~TQuietBrokenPipe()
{
    // The signal a broken pipe raised while blocked is taken off again, so
    // that unblocking does not deliver it after all.
    sigset_t pending;
    sigemptyset(&pending);
    if (!FWasPending && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const struct timespec now {};
        ::sigtimedwait(&pipe, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &FFormerMask, nullptr);
}

} // namespace quorin
