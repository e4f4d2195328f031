// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfHelperProtocol.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include <unistd.h>

namespace quorin {

namespace {

// No description comes near this; a longer length is damage.
constexpr std::uint32_t LongestBody = 1u << 20;
// One byte for the kind and four for the body's length. Numbers travel as their bytes in memory,
// since both ends run on the same machine.
constexpr std::size_t HeaderSize = 5;

// Packs values one after another, without tags or padding. Nothing in the body tells where a field
// starts, so TBodyReader has to take the same types in the same order.
class TBodyWriter {
public:
    // The argument's type sets the width written, so changing a field's type in the model changes
    // the message. The reader's Get must then change with it.
    template <class T>
    TBodyWriter& Put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        FBody.insert(FBody.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    // The length goes first, without a terminator: "abc" takes 4 + 3 = 7 bytes.
    TBodyWriter& Put(const std::string& text)
    {
        Put(std::uint32_t(text.size()));
        FBody.insert(FBody.end(), text.begin(), text.end());
        return *this;
    }
    const std::vector<std::uint8_t>& Body() const { return FBody; }

private:
    std::vector<std::uint8_t> FBody;
};

// Takes a body apart in the order TBodyWriter built it and raises std::runtime_error when it runs
// short. It keeps a reference, so the body must outlive the reader.
class TBodyReader {
public:
    explicit TBodyReader(const std::vector<std::uint8_t>& body) : FBody(body) {}
    template <class T>
    T Get()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        Take(&value, sizeof(T));
        return value;
    }
    std::string Text()
    {
        const std::uint32_t length = Get<std::uint32_t>();
        // Compared with what is left rather than added to FAt, so that a huge damaged length
        // cannot wrap around. It is checked before the string is allocated.
        if (length > FBody.size() - FAt)
            throw std::runtime_error("The netCDF reader's message is damaged");
        std::string text(reinterpret_cast<const char*>(FBody.data() + FAt), length);
        FAt += length;
        return text;
    }
    // Called after the last field: bytes left over mean that the two ends disagree about the
    // layout.
    void End() const
    {
        if (FAt != FBody.size())
            throw std::runtime_error("The netCDF reader's message is damaged");
    }

private:
    void Take(void* out, std::size_t count)
    {
        if (count > FBody.size() - FAt)
            throw std::runtime_error("The netCDF reader's message is damaged");
        std::memcpy(out, FBody.data() + FAt, count);
        FAt += count;
    }
    const std::vector<std::uint8_t>& FBody;
    // Never exceeds FBody.size(), which keeps the subtractions above from going below zero.
    std::size_t FAt = 0;
};

// The order here is the format: a field added, moved or removed needs the same change in
// GetResult. result.Model must not be null. The cell type is not sent, as GetResult sets Float32
// itself.
void PutResult(TBodyWriter& body, const TReadResult& result)
{
    const TProductModel& m = *result.Model;
    body.Put(m.Format).Put(m.Rows).Put(m.Columns).Put(m.ProductGrid);
    body.Put(m.Extent.North).Put(m.Extent.South).Put(m.Extent.West).Put(m.Extent.East);
    body.Put(m.Variable).Put(m.LongName).Put(m.Units).Put(m.TimeStart).Put(m.TimeEnd);
    body.Put(std::uint32_t(m.Variables.size()));
    for (const std::string& variable : m.Variables)
        body.Put(variable);
    const TProductBands& bands = m.Bands;
    body.Put(bands.Shown).Put(bands.Count).Put(bands.Axis).Put(std::uint8_t(bands.ByDefault));
    body.Put(std::uint32_t(bands.Wavelengths.size()));
    for (const double nm : bands.Wavelengths)
        body.Put(nm);
    body.Put(std::uint8_t(m.Scale)).Put(m.DisplayMin).Put(m.DisplayMax).Put(m.FillValue);
    body.Put(result.Notice).Put(result.NoticeReason);
    body.Put(std::uint32_t(result.Notes.size()));
    for (const std::string& note : result.Notes)
        body.Put(note);
    const TCellSummary& summary = m.Summary;
    // Sum is read back as a long double, so both programs must be built with the same layout for
    // that type.
    body.Put(std::uint8_t(summary.Known)).Put(summary.Valid).Put(summary.Missing).Put(summary.Sum).Put(summary.Min).Put(summary.Max);
}

std::vector<std::uint8_t> Message(THelperMessageKind kind, const std::vector<std::uint8_t>& body)
{
    // Sized once and copied into: GCC 12 takes inserts into a vector
    // grown from a header for overflows.
    std::vector<std::uint8_t> message(HeaderSize + body.size());
    message[0] = std::uint8_t(kind);
    const std::uint32_t length = std::uint32_t(body.size());
    std::memcpy(message.data() + 1, &length, 4);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!body.empty())
        std::memcpy(message.data() + HeaderSize, body.data(), body.size());
    return message;
}

} // namespace

// A pipe may take only part of a message, so the loop goes on from what was written. Any error but
// an interruption ends the sending without a word: the listener then notices the silence or the
// end of the report.
void THelperReport::Send(THelperMessageKind kind, const std::vector<std::uint8_t>& body)
{
    const std::vector<std::uint8_t> message = Message(kind, body);
    std::size_t done = 0;
    while (done < message.size()) {
        const ssize_t n = ::write(FDescriptor, message.data() + done, message.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

// Two 64-bit numbers make a body of 16 bytes and a message of 21. Its arrival alone restarts the
// stall clock in WaitForAnswer.
void THelperReport::Progress(std::uint64_t rowsDone, std::uint64_t rows)
{
    Send(THelperMessageKind::Progress, TBodyWriter().Put(rowsDone).Put(rows).Body());
}

void THelperReport::Result(const TReadResult& result)
{
    TBodyWriter body;
    PutResult(body, result);
    Send(THelperMessageKind::Result, body.Body());
}

void THelperReport::Point(const TNetCdfPoint& point)
{
    TBodyWriter body;
    PutResult(body, point.Read);
    // The cell follows the complete result, so DecodePoint can check it against the grid's size.
    body.Put(std::uint8_t(point.Cell.Inside)).Put(point.Cell.Row).Put(point.Cell.Column).Put(point.Cell.Value);
    Send(THelperMessageKind::Point, body.Body());
}

void THelperReport::Failure(bool productFile, const std::string& message, const std::string& reason)
{
    Send(THelperMessageKind::Failure, TBodyWriter().Put(std::uint8_t(productFile)).Put(message).Put(reason).Body());
}

// The bytes may stop anywhere, even inside a header. Next sorts them into messages.
void THelperMessages::Append(const std::uint8_t* bytes, std::size_t count)
{
    FPending.insert(FPending.end(), bytes, bytes + count);
}

// Returns nothing while the first message is incomplete and leaves its bytes in place for a later
// call. Raises when the header cannot be right. One Append may complete several messages, so
// callers repeat this until it returns nothing.
std::optional<THelperMessage> THelperMessages::Next()
{
    if (FPending.size() < HeaderSize)
        return std::nullopt;
    const auto kind = THelperMessageKind(FPending[0]);
    // Kind and length are checked as soon as the header is there. A damaged length would otherwise
    // keep the listener waiting for bytes that never come.
    if (kind != THelperMessageKind::Progress && kind != THelperMessageKind::Result && kind != THelperMessageKind::Failure &&
        kind != THelperMessageKind::Request && kind != THelperMessageKind::Point)
        throw std::runtime_error("The netCDF reader sent a message of an unknown kind");
    std::uint32_t length = 0;
    std::memcpy(&length, FPending.data() + 1, 4);
    if (length > LongestBody)
        throw std::runtime_error("The netCDF reader sent a message too long to be one");
    // With a length of 16 and 12 bytes pending, 12 < 5 + 16, so the message waits.
    if (FPending.size() < HeaderSize + length)
        return std::nullopt;
    THelperMessage message{kind, std::vector<std::uint8_t>(FPending.begin() + HeaderSize, FPending.begin() + HeaderSize + length)};
    // What follows the message moves to the front, where the next header is expected.
    FPending.erase(FPending.begin(), FPending.begin() + HeaderSize + length);
    return message;
}

namespace {

// Mirrors PutResult field by field, then checks the values that others count or index with. It
// does not call End, because in a Point message the cell comes next.
TReadResult GetResult(TBodyReader& in)
{
    auto model = std::make_shared<TProductModel>();
    model->Format = in.Text();
    model->Rows = in.Get<std::int32_t>();
    model->Columns = in.Get<std::int32_t>();
    model->ProductGrid = in.Get<std::uint8_t>();
    model->Extent.North = in.Get<double>();
    model->Extent.South = in.Get<double>();
    model->Extent.West = in.Get<double>();
    model->Extent.East = in.Get<double>();
    model->Variable = in.Text();
    model->LongName = in.Text();
    model->Units = in.Text();
    model->TimeStart = in.Text();
    model->TimeEnd = in.Text();
    // A damaged count runs past the body's end, which raises.
    const std::uint32_t variables = in.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < variables; ++i)
        model->Variables.push_back(in.Text());
    TProductBands& bands = model->Bands;
    bands.Shown = in.Get<std::int32_t>();
    bands.Count = in.Get<std::int32_t>();
    bands.Axis = in.Text();
    bands.ByDefault = in.Get<std::uint8_t>() != 0;
    const std::uint32_t wavelengths = in.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < wavelengths; ++i)
        bands.Wavelengths.push_back(in.Get<double>());
    // Shown lies in 0..Count, which also rules out a negative Count. Wavelengths are either absent
    // or one for each band: 4 of them with a Count of 5 raise.
    if (bands.Shown < 0 || bands.Shown > bands.Count || (!bands.Wavelengths.empty() && bands.Wavelengths.size() != std::size_t(bands.Count)))
        throw std::runtime_error("The netCDF reader's message is damaged");
    const std::uint8_t scale = in.Get<std::uint8_t>();
    // Checked before the cast, so that no number above the Logarithmic enumerator becomes a
    // TValueScale.
    if (scale > std::uint8_t(TValueScale::Logarithmic))
        throw std::runtime_error("The netCDF reader's message is damaged");
    model->Scale = TValueScale(scale);
    model->DisplayMin = in.Get<float>();
    model->DisplayMax = in.Get<float>();
    model->FillValue = in.Get<float>();
    model->CellType = TCellType::Float32;
    TReadResult result;
    result.Notice = in.Text();
    result.NoticeReason = in.Text();
    // A damaged count runs past the body's end, which raises.
    const std::uint32_t notes = in.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < notes; ++i)
        result.Notes.push_back(in.Text());
    TCellSummary& summary = model->Summary;
    summary.Known = in.Get<std::uint8_t>() != 0;
    summary.Valid = in.Get<std::uint64_t>();
    summary.Missing = in.Get<std::uint64_t>();
    summary.Sum = in.Get<long double>();
    summary.Min = in.Get<float>();
    summary.Max = in.Get<float>();
    // The sizes are tested first, so CellCount is only asked of a grid with positive sides. A
    // known summary must account for each cell: 4 valid and 1 missing raise when the count is 6.
    if (model->Rows <= 0 || model->Columns <= 0 || (summary.Known && summary.Valid + summary.Missing != model->CellCount()))
        throw std::runtime_error("The netCDF reader's message is damaged");
    result.Model = std::move(model);
    return result;
}

} // namespace

TReadResult DecodeResult(const std::vector<std::uint8_t>& body)
{
    TBodyReader in(body);
    TReadResult result = GetResult(in);
    in.End();
    return result;
}

TNetCdfPoint DecodePoint(const std::vector<std::uint8_t>& body)
{
    TBodyReader in(body);
    TNetCdfPoint point;
    point.Read = GetResult(in);
    TPointCell& cell = point.Cell;
    cell.Inside = in.Get<std::uint8_t>() != 0;
    cell.Row = in.Get<std::int32_t>();
    cell.Column = in.Get<std::int32_t>();
    cell.Value = in.Get<float>();
    in.End();
    const TProductModel& model = *point.Read.Model;
    // A cell marked inside can be used as an index into the grid. For one outside, the row and
    // column are passed on unchecked.
    if (cell.Inside && (cell.Row < 0 || cell.Row >= model.Rows || cell.Column < 0 || cell.Column >= model.Columns))
        throw std::runtime_error("The netCDF reader's message is damaged");
    return point;
}

// Returns the whole message, header included, whereas DecodePointRequest takes only the body that
// Next has cut out.
std::vector<std::uint8_t> EncodePointRequest(const TPointRequest& request)
{
    TBodyWriter body;
    body.Put(request.Path).Put(request.Name).Put(request.Variable).Put(request.Latitude).Put(request.Longitude);
    const TBandChoice& band = request.Band;
    // The wavelength's place is filled even when there is none, which keeps the layout fixed. The
    // flag before it tells an absent wavelength from a real 0.
    body.Put(std::uint8_t(band.Wavelength.has_value())).Put(band.Wavelength.value_or(0.0)).Put(band.Band);
    return Message(THelperMessageKind::Request, body.Body());
}

// Reads the fields in the order EncodePointRequest wrote them. A short or overlong body raises
// std::runtime_error.
TPointRequest DecodePointRequest(const std::vector<std::uint8_t>& body)
{
    TBodyReader in(body);
    TPointRequest request;
    request.Path = in.Text();
    request.Name = in.Text();
    request.Variable = in.Text();
    request.Latitude = in.Get<double>();
    request.Longitude = in.Get<double>();
    const bool wavelength = in.Get<std::uint8_t>() != 0;
    const double nm = in.Get<double>();
    if (wavelength)
        request.Band.Wavelength = nm;
    request.Band.Band = in.Get<std::int32_t>();
    in.End();
    return request;
}

// Only rebuilds the failure from its body. Raising it is left to ThrowHelperFailure, outside the
// decoding, so that the helper's own error is not mistaken for a garbled report.
THelperFailure DecodeFailure(const std::vector<std::uint8_t>& body)
{
    TBodyReader in(body);
    THelperFailure failure;
    failure.ProductFile = in.Get<std::uint8_t>() != 0;
    failure.Message = in.Text();
    failure.Reason = in.Text();
    in.End();
    return failure;
}

} // namespace quorin
