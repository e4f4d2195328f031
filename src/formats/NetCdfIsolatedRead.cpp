// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfIsolatedRead.h"

#include "FileNames.h"
#include "NetCdfHelperProgram.h"
#include "NetCdfHelperProtocol.h"
#include "ProductError.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorin {

namespace {

using TClock = std::chrono::steady_clock;

// How often a silent helper is looked at: whether the read was cancelled,
// whether it went quiet too long.
constexpr int PollMilliseconds = 20;

// The helper's fixed descriptors.
constexpr int CellsSlot = 3;
constexpr int ReportSlot = 4;
constexpr int InputSlot = 5;

class TDescriptor {
public:
    explicit TDescriptor(int descriptor = -1) : FDescriptor(descriptor) {}
    ~TDescriptor() { Close(); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return FDescriptor; }
    bool Valid() const { return FDescriptor >= 0; }
    void Close()
    {
        if (FDescriptor >= 0)
            ::close(FDescriptor);
        FDescriptor = -1;
    }

private:
    int FDescriptor;
};

// The helper's process: ended and reaped on every way out, so that neither
// a hung helper nor a zombie outlives the read.
class THelperChild {
public:
    explicit THelperChild(pid_t pid) : FPid(pid) {}
    ~THelperChild() { End(); }
    THelperChild(const THelperChild&) = delete;
    THelperChild& operator=(const THelperChild&) = delete;
    void End()
    {
        if (FPid <= 0)
            return;
        ::kill(FPid, SIGKILL);
        Reap();
    }
    // The wait status once it has ended by itself.
    int Reap()
    {
        int status = 0;
        while (FPid > 0 && ::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
        }
        FPid = -1;
        return status;
    }

private:
    pid_t FPid;
};

[[noreturn]] void ThrowSystem(const std::string& message, int error)
{
    ThrowWithReason(EProductFile(message), std::strerror(error));
}

std::uint64_t InputSize(const TIsolatedInput& input)
{
    struct stat info {};
    const int status = input.Descriptor >= 0 ? ::fstat(input.Descriptor, &info) : ::stat(input.Path.c_str(), &info);
    return status == 0 && info.st_size > 0 ? std::uint64_t(info.st_size) : 0;
}

// A copy of `descriptor` numbered above the helper's fixed slots, so that
// placing the copies in their slots cannot overwrite one another.
int AboveSlots(int descriptor)
{
    return descriptor < 0 ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
}

pid_t Start(const std::string& program, const TIsolatedInput& input, const std::string& name, const std::string& variable,
            int cells, int report)
{
    const TDescriptor cellsCopy(AboveSlots(cells)), reportCopy(AboveSlots(report)), inputCopy(AboveSlots(input.Descriptor));
    if (!cellsCopy.Valid() || !reportCopy.Valid() || (input.Descriptor >= 0 && !inputCopy.Valid()))
        ThrowSystem("Cannot read " + FileNamePart(name) + ": the netCDF-4 reader cannot be started", errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // What the library or a sanitizer in the helper says of a fault is no
    // message for the person: the crash is told by the reading process.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, cellsCopy.Get(), CellsSlot);
    posix_spawn_file_actions_adddup2(&actions, reportCopy.Get(), ReportSlot);
    if (inputCopy.Valid())
        posix_spawn_file_actions_adddup2(&actions, inputCopy.Get(), InputSlot);
    // Whatever this thread blocks or ignores, the helper starts with the
    // default handling, so that a crash ends it with its signal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string parent = std::to_string(::getpid());
    std::vector<std::string> arguments = {program, "--name", name, "--parent", parent};
    if (input.Descriptor >= 0)
        arguments.insert(arguments.end(), {"--descriptor", std::to_string(InputSlot)});
    else
        arguments.insert(arguments.end(), {"--file", input.Path});
    if (!variable.empty())
        arguments.insert(arguments.end(), {"--variable", variable});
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

[[noreturn]] void ThrowFailure(const THelperFailure& failure)
{
    if (failure.ProductFile && failure.Reason.empty())
        throw EProductFile(failure.Message);
    if (failure.ProductFile)
        ThrowWithReason(EProductFile(failure.Message), failure.Reason);
    if (failure.Reason.empty())
        throw std::runtime_error(failure.Message);
    ThrowWithReason(std::runtime_error(failure.Message), failure.Reason);
}

// A report that cannot be read means the helper's memory was overwritten.
template <class F>
auto Decoded(F&& decode)
{
    try {
        return decode();
    } catch (const std::runtime_error& error) {
        ThrowWithReason(EProductFile("The file is damaged: the netCDF library garbled its report"), error.what());
    }
}

// Listens until the helper sends its result, fails, ends, goes quiet too
// long or the read is cancelled; all but the result raise.
TReadResult Watch(THelperChild& child, int report, const TReadOptions& options, std::chrono::milliseconds stallLimit)
{
    THelperMessages messages;
    TClock::time_point lastSign = TClock::now();
    for (;;) {
        pollfd ready{report, POLLIN, 0};
        const int events = ::poll(&ready, 1, PollMilliseconds);
        if (events > 0) {
            std::uint8_t buffer[4096];
            const ssize_t got = ::read(report, buffer, sizeof buffer);
            if (got == 0)
                ThrowEnded(child.Reap());
            if (got > 0) {
                lastSign = TClock::now();
                messages.Append(buffer, std::size_t(got));
                while (const std::optional<THelperMessage> message = Decoded([&] { return messages.Next(); })) {
                    if (message->Kind == THelperMessageKind::Result)
                        return Decoded([&] { return DecodeResult(message->Body); });
                    if (message->Kind == THelperMessageKind::Failure)
                        ThrowFailure(Decoded([&] { return DecodeFailure(message->Body); }));
                }
            }
        }
        if (options.Cancelled && options.Cancelled())
            throw ELoadCancelled();
        if (TClock::now() - lastSign > stallLimit) {
            const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(stallLimit).count();
            char text[64];
            std::snprintf(text, sizeof text, "%.1f", seconds);
            ThrowWithReason(EProductFile("The file is damaged: the netCDF library stopped responding"),
                            std::string("It showed no progress for ") + text + " s.");
        }
    }
}

// The cells the helper left in the memory file, mapped into this process.
void TakeCells(TProductModel& model, int cells)
{
    const std::uint64_t bytes = std::uint64_t(model.CellCount()) * sizeof(float);
    struct stat info {};
    if (::fstat(cells, &info) != 0 || std::uint64_t(info.st_size) != bytes)
        ThrowWithReason(EProductFile("The file is damaged: the netCDF library crashed"),
                        "Its reader left " + std::to_string(info.st_size) + " bytes of cells for " + std::to_string(bytes) + ".");
    // The helper's pages, mapped here all at once rather than fault by fault.
    void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, cells, 0);
    if (mapped == MAP_FAILED)
        ThrowSystem("The variable " + model.Variable + " is too large to show", errno);
    model.Cells = static_cast<const std::uint8_t*>(mapped);
    model.CellOwner = std::shared_ptr<const void>(mapped, [bytes](const void* p) { ::munmap(const_cast<void*>(p), bytes); });
}

} // namespace

std::chrono::milliseconds DefaultStallLimit(std::uint64_t bytes)
{
    return std::chrono::milliseconds(10000 + bytes / 10000);
}

TReadResult ReadNetCdfIsolated(const TIsolatedInput& input, const std::string& name, const TReadOptions& options)
{
    const std::string program = options.HelperProgram.empty() ? NetCdfHelperProgram(name) : options.HelperProgram;
    const std::chrono::milliseconds stallLimit =
        options.HelperStallLimit.count() > 0 ? options.HelperStallLimit : DefaultStallLimit(InputSize(input));

    const TDescriptor cells(::memfd_create("quorin-netcdf-cells", MFD_CLOEXEC));
    if (!cells.Valid())
        ThrowSystem("Cannot read " + FileNamePart(name) + ": no memory for its cells", errno);
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        ThrowSystem("Cannot read " + FileNamePart(name) + ": the netCDF-4 reader cannot be started", errno);
    const TDescriptor listening(ends[0]);
    TDescriptor telling(ends[1]);

    THelperChild child(Start(program, input, name, options.Variable, cells.Get(), telling.Get()));
    telling.Close(); // the helper's end alone: its end of the pipe closes with it
    TReadResult result = Watch(child, listening.Get(), options, stallLimit);
    child.End(); // all is said; its exit would only tear down what the mapping keeps
    auto model = std::const_pointer_cast<TProductModel>(result.Model);
    model->FileName = name;
    TakeCells(*model, cells.Get());
    return result;
}

} // namespace quorin
