// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfHelperProcess.h"

#include "FileNames.h"
#include "ProductError.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the helper process, listens to its report and turns each way it can end into an answer or
// an exception. StartHelper passes on this environment and returns a pid, which a THelperChild can
// own, killing and reaping it on destruction. WaitForAnswer polls the report, appends what it
// reads to the caller's THelperMessages and takes whole messages back out. Later waits on the same
// report need that same object, since it may already hold part of the next message.
extern char** environ;

namespace quorin {

namespace {

using TClock = std::chrono::steady_clock;

// How often a silent helper is looked at: whether the read was cancelled,
// whether it went quiet too long.
constexpr int PollMilliseconds = 20;

// The error number is a parameter because posix_spawn returns its error, while fcntl leaves it in
// errno.
[[noreturn]] void ThrowSystem(const std::string& message, int error)
{
    ThrowWithReason(EProductFile(message), std::strerror(error));
}

// A copy of `descriptor` numbered above the helper's fixed slots, so that
// placing the copies in their slots cannot overwrite one another.
int AboveSlots(int descriptor)
{
    return descriptor < 0 ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
}

// Takes the status from Reap. A helper killed by signal 11 gives "(signal 11)", one that exited
// with 3 gives "(exit status 3)".
[[noreturn]] void ThrowEnded(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        ThrowWithReason(EProductFile("The file is damaged: the netCDF library crashed (signal " + std::to_string(signal) + ")"),
                        strsignal(signal));
    }
    throw EProductFile("The file is damaged: the netCDF library crashed (exit status " +
                       std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status) + ")");
}

} // namespace

void ThrowHelperFailure(const THelperFailure& failure)
{
    if (failure.ProductFile && failure.Reason.empty())
        throw EProductFile(failure.Message);
    if (failure.ProductFile)
        ThrowWithReason(EProductFile(failure.Message), failure.Reason);
    if (failure.Reason.empty())
        throw std::runtime_error(failure.Message);
    ThrowWithReason(std::runtime_error(failure.Message), failure.Reason);
}

void TDescriptor::Close()
{
    if (FDescriptor >= 0)
        ::close(FDescriptor);
    // Forgetting the number keeps a second Close, or the destructor, from closing a descriptor
    // that has since been given the same number.
    FDescriptor = -1;
}

void THelperChild::End()
{
    // This guard matters: kill with 0 would signal this process's whole group, and with -1 every
    // process it may signal.
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGKILL);
    Reap();
}

// Blocks until the child has ended. Clearing FPid afterwards keeps End from signalling a pid the
// system may have handed to another process.
int THelperChild::Reap()
{
    int status = 0;
    while (FPid > 0 && ::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
    return status;
}

void ThrowHelperGarbled(const std::string& reason)
{
    ThrowWithReason(EProductFile("The file is damaged: the netCDF library garbled its report"), reason);
}

pid_t StartHelper(const std::string& program, std::vector<std::string> arguments,
                  const std::vector<std::pair<int, int>>& slots, const std::string& name)
{
    // The copies must stay open until posix_spawn returns. They close on every way out, including
    // the raises below.
    std::vector<std::unique_ptr<TDescriptor>> copies;
    for (const auto& [descriptor, slot] : slots) {
        copies.push_back(std::make_unique<TDescriptor>(AboveSlots(descriptor)));
        if (!copies.back()->Valid())
            ThrowSystem("Cannot read " + FileNamePart(name) + ": the netCDF-4 reader cannot be started", errno);
    }
    const auto taken = [&](int number) {
        for (const auto& slot : slots)
            if (slot.second == number)
                return true;
        return false;
    };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!taken(0))
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in the order they are added, so a slot numbered 1 or 2 replaces /dev/null
    // later.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // What the library or a sanitizer in the helper says of a fault is no
    // message for the person: the crash is told by the reading process.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // With slots 3 to 4 and 4 to 3, working on the originals would overwrite 4 before it was
    // copied. The duplicates made here stay open in the helper, while the copies close on exec.
    for (std::size_t i = 0; i < slots.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, copies[i]->Get(), slots[i].second);
    // Whatever this thread blocks or ignores, the helper starts with the
    // default handling, so that a crash ends it with its signal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Without these flags the mask and the signal set above are ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The pointers lead into `arguments`, this function's own copy, which must not change before
    // the spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        ThrowSystem("Cannot read " + FileNamePart(name) + ": the netCDF-4 reader " + program + " cannot be started", error);
    return pid;
}

THelperMessage WaitForAnswer(THelperChild& child, int report, THelperMessages& messages, THelperMessageKind answer,
                             const std::function<bool()>& cancelled, std::chrono::milliseconds stallLimit,
                             bool failureAnswers)
{
    // The answer among the whole messages that arrived; failures raise.
    const auto answered = [&]() -> std::optional<THelperMessage> {
        while (std::optional<THelperMessage> message = DecodeHelperAnswer([&] { return messages.Next(); })) {
            // Other kinds, such as Progress, are dropped here: their arrival has already served as
            // a sign of life.
            if (message->Kind == answer || (failureAnswers && message->Kind == THelperMessageKind::Failure))
                return message;
            if (message->Kind == THelperMessageKind::Failure)
                ThrowHelperFailure(DecodeHelperAnswer([&] { return DecodeFailure(message->Body); }));
        }
        return std::nullopt;
    };
    // An earlier wait may have read the answer already. Polling first could then wait for bytes
    // that never come.
    if (std::optional<THelperMessage> message = answered())
        return std::move(*message);
    TClock::time_point lastSign = TClock::now();
    for (;;) {
        pollfd ready{report, POLLIN, 0};
        // A timeout or an interrupted poll falls through to the cancel and stall checks below.
        const int events = ::poll(&ready, 1, PollMilliseconds);
        if (events > 0) {
            std::uint8_t buffer[4096];
            const ssize_t got = ::read(report, buffer, sizeof buffer);
            // End of file comes only after the bytes sent before it, so an answer followed by an
            // exit is still returned.
            if (got == 0)
                ThrowEnded(child.Reap());
            if (got > 0) {
                lastSign = TClock::now();
                messages.Append(buffer, std::size_t(got));
                if (std::optional<THelperMessage> message = answered())
                    return std::move(*message);
            }
        }
        if (cancelled && cancelled())
            throw ELoadCancelled();
        // The limit runs from the last bytes received, not from the start: with a limit of 30 s, a
        // read reporting every 10 s can go on for minutes.
        if (TClock::now() - lastSign > stallLimit) {
            const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(stallLimit).count();
            char text[64];
            std::snprintf(text, sizeof text, "%.1f", seconds);
            ThrowWithReason(EProductFile("The file is damaged: the netCDF library stopped responding"),
                            std::string("It showed no progress for ") + text + " s.");
        }
    }
}

} // namespace quorin
