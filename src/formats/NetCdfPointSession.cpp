// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfPointSession.h"

#include "FileNames.h"
#include "NetCdfHelperProgram.h"
#include "NetCdfIsolatedRead.h"
#include "ProductError.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace {

// The helper's fixed descriptors when it serves points.
constexpr int RequestSlot = 0;
constexpr int ReportSlot = 4;

[[noreturn]] void CannotStart(const std::string& path, int error)
{
    ThrowWithReason(EProductFile("Cannot read " + FileNamePart(path) + ": the netCDF-4 reader cannot be started"),
                    std::strerror(error));
}

std::uint64_t FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_size > 0 ? std::uint64_t(info.st_size) : 0;
}

} // namespace

TNetCdfPointSession::~TNetCdfPointSession()
{
    Stop();
}

void TNetCdfPointSession::Stop()
{
    FRequests.Close(); // the helper's cue to end by itself
    FReport.Close();
    FChild.End();
    FMessages = THelperMessages();
}

void TNetCdfPointSession::Start(const TReadOptions& options, const std::string& path)
{
    const std::string program = options.HelperProgram.empty() ? NetCdfHelperProgram(path) : options.HelperProgram;
    // A socket rather than a pipe for the requests: writing to a helper
    // that has died then fails instead of raising SIGPIPE here.
    int requests[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0)
        CannotStart(path, errno);
    FRequests.Reset(requests[0]);
    const TDescriptor helperRequests(requests[1]);
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0)
        CannotStart(path, errno);
    FReport.Reset(report[0]);
    const TDescriptor helperReport(report[1]);
    const std::string parent = std::to_string(::getpid());
    FChild.Start(StartHelper(program, {program, "--serve", "points", "--parent", parent},
                             {{helperRequests.Get(), RequestSlot}, {helperReport.Get(), ReportSlot}}, path));
}

bool TNetCdfPointSession::Send(const std::vector<std::uint8_t>& message)
{
    std::size_t done = 0;
    while (done < message.size()) {
        const ssize_t n = ::send(FRequests.Get(), message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

TProductPoint TNetCdfPointSession::Read(const std::string& path, const TReadOptions& options, double lat, double lon)
{
    const std::chrono::milliseconds stallLimit =
        options.HelperStallLimit.count() > 0 ? options.HelperStallLimit : DefaultStallLimit(FileSize(path));
    const std::vector<std::uint8_t> request = EncodePointRequest({path, path, options.Variable, lat, lon});
    try {
        // A helper that ended since its last answer is started again once.
        if (!FChild.Running() || !Send(request)) {
            Stop();
            Start(options, path);
            if (!Send(request))
                CannotStart(path, errno);
        }
        const THelperMessage answer =
            WaitForAnswer(FChild, FReport.Get(), FMessages, THelperMessageKind::Point, options.Cancelled, stallLimit);
        TProductPoint point = DecodeHelperAnswer([&] { return DecodePoint(answer.Body); });
        std::const_pointer_cast<TProductModel>(point.Read.Model)->FileName = path;
        return point;
    } catch (...) {
        // Whatever went wrong, the next file has a helper that knows of no
        // earlier request.
        Stop();
        throw;
    }
}

} // namespace quorin
