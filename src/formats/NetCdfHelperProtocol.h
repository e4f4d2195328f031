// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "NetCdfProduct.h"
#include "ProductReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorin {

// What the netCDF helper tells the process that started it, over a pipe:
// messages of a kind byte, a 4-byte length and that many bytes. The cells
// themselves travel in shared memory; these carry the signs of progress,
// the model's description and the failure that stopped the read.
// A helper serving points hears requests in the same form, and answers
// each with a Point or a Failure.
enum class THelperMessageKind : std::uint8_t { Progress = 'P', Result = 'R', Failure = 'F', Request = 'Q', Point = 'V' };

struct THelperMessage {
    THelperMessageKind Kind = THelperMessageKind::Progress;
    std::vector<std::uint8_t> Body;
};

// The helper's side: each call writes one whole message, or nothing when
// the reader has gone (the helper is then about to be ended).
class THelperReport {
public:
    explicit THelperReport(int descriptor) : FDescriptor(descriptor) {}
    void Progress(std::uint64_t rowsDone, std::uint64_t rows);
    // The model without its cells (but with their summary), the notice
    // and the notes with it.
    void Result(const TReadResult& result);
    // `productFile`: an EProductFile (a refusal of the file), otherwise an
    // error of the program itself.
    void Failure(bool productFile, const std::string& message, const std::string& reason);
    // The model without cells and the one cell read at the point.
    void Point(const TNetCdfPoint& point);

private:
    void Send(THelperMessageKind kind, const std::vector<std::uint8_t>& body);
    int FDescriptor;
};

// The starting process's side: bytes in as they arrive, whole messages out.
class THelperMessages {
public:
    void Append(const std::uint8_t* bytes, std::size_t count);
    // The next whole message; nothing while it is incomplete. Raises
    // std::runtime_error for bytes that cannot be a message.
    std::optional<THelperMessage> Next();

private:
    std::vector<std::uint8_t> FPending;
};

// The model of a Result message (no cells, no file name). Raises
// std::runtime_error when the body is not one.
TReadResult DecodeResult(const std::vector<std::uint8_t>& body);

// One point of one file asked of a helper serving points.
struct TPointRequest {
    std::string Path;
    std::string Name; // the file as messages name it
    std::string Variable;
    double Latitude = 0;
    double Longitude = 0;
    TBandChoice Band;
};
// The whole Request message, ready to be written.
std::vector<std::uint8_t> EncodePointRequest(const TPointRequest& request);
TPointRequest DecodePointRequest(const std::vector<std::uint8_t>& body);
// The model and the cell of a Point message. Raises std::runtime_error
// when the body is not one.
TNetCdfPoint DecodePoint(const std::vector<std::uint8_t>& body);

struct THelperFailure {
    bool ProductFile = true;
    std::string Message;
    std::string Reason;
};
THelperFailure DecodeFailure(const std::vector<std::uint8_t>& body);

} // namespace quorin
