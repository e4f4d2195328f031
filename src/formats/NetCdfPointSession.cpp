// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfPointSession.h"

#include "FileNames.h"
#include "NetCdfHelperProgram.h"
#include "NetCdfIsolatedRead.h"
#include "ProductError.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace {

// The helper's fixed descriptors when it serves points.
constexpr int RequestSlot = 0;
constexpr int ReportSlot = 4;
// Reads asked of each helper ahead of the one being answered: enough to
// keep it busy, few enough that its answers never fill the pipe.
constexpr std::size_t Ahead = 8;
constexpr unsigned MostHelpers = 4;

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

std::chrono::milliseconds StallLimit(const TReadOptions& options, const std::string& path)
{
    return options.HelperStallLimit.count() > 0 ? options.HelperStallLimit : DefaultStallLimit(FileSize(path));
}

// NaN is no point, and the same no point every time.
bool SameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool SameRequest(const TPointRequest& a, const TPointRequest& b)
{
    return a.Path == b.Path && a.Variable == b.Variable && SameNumber(a.Latitude, b.Latitude) &&
           SameNumber(a.Longitude, b.Longitude) && a.Band.Wavelength == b.Band.Wavelength && a.Band.Band == b.Band.Band;
}

} // namespace

struct TNetCdfPointSession::TLane {
    THelperChild Child;
    TDescriptor Requests;
    TDescriptor Report;
    THelperMessages Messages;
    std::size_t Waiting = 0; // reads asked and not yet answered

    void Start(const TReadOptions& options, const std::string& path)
    {
        Stop();
        const std::string program = options.HelperProgram.empty() ? NetCdfHelperProgram(path) : options.HelperProgram;
        // A socket rather than a pipe for the requests: writing to a helper
        // that has died then fails instead of raising SIGPIPE here.
        int requests[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0)
            CannotStart(path, errno);
        Requests.Reset(requests[0]);
        const TDescriptor helperRequests(requests[1]);
        int report[2] = {-1, -1};
        if (::pipe2(report, O_CLOEXEC) != 0)
            CannotStart(path, errno);
        Report.Reset(report[0]);
        const TDescriptor helperReport(report[1]);
        const std::string parent = std::to_string(::getpid());
        Child.Start(StartHelper(program, {program, "--serve", "points", "--parent", parent},
                                {{helperRequests.Get(), RequestSlot}, {helperReport.Get(), ReportSlot}}, path));
    }

    void Stop()
    {
        Requests.Close(); // the helper's cue to end by itself
        Report.Close();
        Child.End();
        Messages = THelperMessages();
        Waiting = 0;
    }

    bool Send(const std::vector<std::uint8_t>& message)
    {
        std::size_t done = 0;
        while (done < message.size()) {
            const ssize_t n = ::send(Requests.Get(), message.data() + done, message.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }
};

TNetCdfPointSession::TNetCdfPointSession() : FSide(std::make_unique<TLane>()) {}

TNetCdfPointSession::~TNetCdfPointSession()
{
    StopPlanned();
}

void TNetCdfPointSession::StopPlanned()
{
    for (const std::unique_ptr<TLane>& lane : FLanes)
        lane->Stop();
}

void TNetCdfPointSession::Plan(std::vector<TPointRequest> requests)
{
    StopPlanned();
    FPlan = std::move(requests);
    FNextSend = FNextTake = 0;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::clamp<std::size_t>(FPlan.size(), 1, std::min(processors, MostHelpers));
    FLanes.clear();
    for (std::size_t i = 0; i < helpers; ++i)
        FLanes.push_back(std::make_unique<TLane>());
}

void TNetCdfPointSession::Send(TLane& lane, const TPointRequest& request, const TReadOptions& options)
{
    const std::vector<std::uint8_t> message = EncodePointRequest(request);
    // A helper that ended since its last answer (nothing is then waiting
    // for it) is started again once.
    if (!lane.Child.Running() || !lane.Send(message)) {
        if (lane.Waiting > 0)
            throw EProductFile("The file is damaged: the netCDF library crashed");
        lane.Start(options, request.Path);
        if (!lane.Send(message))
            CannotStart(request.Path, errno);
    }
    ++lane.Waiting;
}

THelperMessage TNetCdfPointSession::Take(TLane& lane, const std::string& path, const TReadOptions& options)
{
    THelperMessage answer = WaitForAnswer(lane.Child, lane.Report.Get(), lane.Messages, THelperMessageKind::Point,
                                          options.Cancelled, StallLimit(options, path), true);
    --lane.Waiting;
    return answer;
}

namespace {

// A point from its answer; a refusal of the file raises as the helper
// raised it.
TProductPoint Answered(const THelperMessage& answer, const std::string& path)
{
    if (answer.Kind == THelperMessageKind::Failure)
        ThrowHelperFailure(DecodeHelperAnswer([&] { return DecodeFailure(answer.Body); }));
    TProductPoint point = DecodeHelperAnswer([&] { return DecodePoint(answer.Body); });
    std::const_pointer_cast<TProductModel>(point.Read.Model)->FileName = path;
    return point;
}

} // namespace

TProductPoint TNetCdfPointSession::Serve(TLane& lane, const TPointRequest& request, const TReadOptions& options)
{
    THelperMessage answer;
    try {
        Send(lane, request, options);
        answer = Take(lane, request.Path, options);
        if (answer.Kind != THelperMessageKind::Failure)
            return Answered(answer, request.Path);
    } catch (...) {
        lane.Stop();
        throw;
    }
    return Answered(answer, request.Path);
}

void TNetCdfPointSession::TopUp(const TReadOptions& options)
{
    // Reads passed over before they were asked are never asked.
    FNextSend = std::max(FNextSend, FNextTake);
    while (FNextSend < FPlan.size() && FNextSend < FNextTake + Ahead * FLanes.size()) {
        Send(LaneOf(FNextSend), FPlan[FNextSend], options);
        ++FNextSend;
    }
}

// Lets go of the planned reads before `upTo` that the caller passed over:
// their answers are taken and dropped.
void TNetCdfPointSession::PassOver(std::size_t upTo, const TReadOptions& options)
{
    try {
        for (; FNextTake < upTo; ++FNextTake)
            if (FNextTake < FNextSend)
                Take(LaneOf(FNextTake), FPlan[FNextTake].Path, options);
    } catch (...) {
        // Their helpers are no longer to be trusted: all start again.
        StopPlanned();
        FNextSend = FNextTake = upTo;
        if (options.Cancelled && options.Cancelled())
            throw;
    }
}

TProductPoint TNetCdfPointSession::Read(const std::string& path, const TReadOptions& options, double lat, double lon)
{
    const TPointRequest request{path, path, options.Variable, lat, lon, options.Band};
    std::size_t index = FNextTake;
    while (index < FPlan.size() && !SameRequest(FPlan[index], request))
        ++index;
    if (index == FPlan.size())
        return Serve(*FSide, request, options);
    PassOver(index, options);
    THelperMessage answer;
    try {
        TopUp(options);
        ++FNextTake;
        answer = Take(LaneOf(index), path, options);
        if (answer.Kind != THelperMessageKind::Failure)
            return Answered(answer, path);
    } catch (...) {
        StopPlanned();
        FNextSend = FNextTake = index + 1;
        throw;
    }
    return Answered(answer, path); // the helper refused the file, and serves the next
}

} // namespace quorin
