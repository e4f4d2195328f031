// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngEncoder.h"

#include "AtomicFile.h"
#include "Bitmap.h"
#include "ShareWork.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quorin {

namespace {

constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
constexpr std::int32_t RowsPerStrip = 64;
constexpr char DataChunk[4] = {'I', 'D', 'A', 'T'};
// The zlib stream's header: deflate, 32 KiB window, no dictionary.
constexpr std::uint8_t StreamHeader[2] = {0x78, 0x01};

void PutBigEndian32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(value >> (24 - 8 * i));
}

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    PutBigEndian32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size)
{
    PutBigEndian32(out, std::uint32_t(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    PutBigEndian32(out, Crc32(0, out.data() + start, out.size() - start));
}

// One row as the PNG holds it: the filter byte, then red, green, blue (and
// alpha, from `alpha`, when the PNG has it) per pixel, each byte less the
// byte of the same channel to its left (Sub) or above (Up).
template <int Channels>
void FilterRow(const TBitmap& bitmap, const std::uint8_t* alpha, std::int32_t row, TPngOptions::TFilter filter,
               std::uint8_t* out)
{
    const std::int32_t width = bitmap.Width();
    const std::uint8_t* bgr = bitmap.ScanLine(row);
    const std::uint8_t* opacity = Channels == 4 ? alpha + std::size_t(row) * std::size_t(width) : nullptr;
    *out++ = std::uint8_t(filter);
    if (filter == TPngOptions::TFilter::Up && row > 0) {
        const std::uint8_t* above = bitmap.ScanLine(row - 1);
        for (std::int32_t x = 0; x < width; ++x, bgr += 3, above += 3, out += Channels) {
            out[0] = std::uint8_t(bgr[2] - above[2]);
            out[1] = std::uint8_t(bgr[1] - above[1]);
            out[2] = std::uint8_t(bgr[0] - above[0]);
            if constexpr (Channels == 4)
                out[3] = std::uint8_t(opacity[x] - opacity[x - width]);
        }
        return;
    }
    std::uint8_t left[Channels] = {};
    const bool sub = filter == TPngOptions::TFilter::Sub;
    for (std::int32_t x = 0; x < width; ++x, bgr += 3, out += Channels) {
        std::uint8_t pixel[Channels];
        pixel[0] = bgr[2];
        pixel[1] = bgr[1];
        pixel[2] = bgr[0];
        if constexpr (Channels == 4)
            pixel[3] = opacity[x];
        for (int i = 0; i < Channels; ++i) {
            out[i] = sub ? std::uint8_t(pixel[i] - left[i]) : pixel[i];
            left[i] = pixel[i];
        }
    }
}

struct TStrip {
    std::vector<std::uint8_t> Deflated;
    std::uint32_t Adler = 1; // of the strip's filtered rows
    std::size_t Length = 0;  // of the strip's filtered rows
    std::uint32_t Crc = 0;   // of its chunk so far: the type, the stream's header in the first, the deflated data
};

// What one thread keeps from strip to strip.
class TStripWorker {
public:
    TStripWorker(const TBitmap& bitmap, const std::uint8_t* alpha, const TPngOptions& options)
        : FBitmap(bitmap), FAlpha(alpha), FOptions(options), FDeflater(options.Deflater, options.Level),
          FRowBytes(1 + std::size_t(bitmap.Width()) * (alpha ? 4 : 3))
    {
    }

    // Filters and compresses rows [first, end); the first strip's chunk
    // also holds the zlib stream's header.
    void Compress(std::int32_t first, std::int32_t end, bool firstStrip, bool last, TStrip& strip)
    {
        const std::size_t size = FRowBytes * std::size_t(end - first);
        if (size > FRowsSize) {
            FRows.reset(new std::uint8_t[size]);
            FRowsSize = size;
        }
        for (std::int32_t r = first; r < end; ++r) {
            std::uint8_t* out = FRows.get() + FRowBytes * std::size_t(r - first);
            if (FAlpha)
                FilterRow<4>(FBitmap, FAlpha, r, FOptions.Filter, out);
            else
                FilterRow<3>(FBitmap, nullptr, r, FOptions.Filter, out);
        }
        strip.Adler = Adler32(1, FRows.get(), size);
        strip.Length = size;
        FDeflater.Deflate(FRows.get(), size, last, strip.Deflated);
        strip.Crc = Crc32(0, reinterpret_cast<const std::uint8_t*>(DataChunk), 4);
        if (firstStrip)
            strip.Crc = Crc32(strip.Crc, StreamHeader, 2);
        strip.Crc = Crc32(strip.Crc, strip.Deflated.data(), strip.Deflated.size());
    }

private:
    const TBitmap& FBitmap;
    const std::uint8_t* FAlpha; // null for RGB
    const TPngOptions& FOptions;
    TStripDeflater FDeflater;
    const std::size_t FRowBytes;
    std::unique_ptr<std::uint8_t[]> FRows;
    std::size_t FRowsSize = 0;
};

std::vector<TStrip> CompressStrips(const TBitmap& bitmap, const std::uint8_t* alpha, const TPngOptions& options)
{
    const std::int32_t height = bitmap.Height();
    const std::int32_t count = (height + RowsPerStrip - 1) / RowsPerStrip;
    std::vector<TStrip> strips(static_cast<std::size_t>(count));
    // A bad level is told before any thread starts.
    TStripDeflater(options.Deflater, options.Level);
    // Each worker takes the next strip nobody has taken, keeping its
    // deflater and row buffer from strip to strip.
    const TWorkShare share(count, TSharing{.Threads = options.Threads});
    std::vector<std::optional<TStripWorker>> workers(share.Workers());
    share.Units([&](unsigned worker, std::int64_t unit) {
        std::optional<TStripWorker>& own = workers[worker];
        if (!own)
            own.emplace(bitmap, alpha, options);
        const std::int32_t i = std::int32_t(unit);
        own->Compress(i * RowsPerStrip, std::min(height, (i + 1) * RowsPerStrip), i == 0, i == count - 1, strips[std::size_t(i)]);
    });
    return strips;
}

bool Encode(const TBitmap& bitmap, const std::uint8_t* alpha, const TPngSink& sink, const TPngOptions& options)
{
    if (bitmap.Empty())
        return false;
    const std::vector<TStrip> strips = CompressStrips(bitmap, alpha, options);

    std::vector<std::uint8_t> out(Signature, Signature + 8);
    std::vector<std::uint8_t> header;
    PutBigEndian32(header, std::uint32_t(bitmap.Width()));
    PutBigEndian32(header, std::uint32_t(bitmap.Height()));
    // 8 bits, RGB or RGBA, deflate, adaptive filters, no interlace
    header.insert(header.end(), {8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0});
    PutChunk(out, "IHDR", header.data(), header.size());
    if (!sink(out.data(), out.size()))
        return false;

    // The IDAT chunks together hold one zlib stream: its header, the strips'
    // deflate data in order, and the combined checksum. Each strip goes out
    // in a chunk of its own, its data straight from the strip.
    uLong adler = 1;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const TStrip& strip = strips[i];
        const bool first = i == 0, last = i + 1 == strips.size();
        std::uint8_t head[10];
        std::size_t headSize = 8;
        const std::size_t size = strip.Deflated.size() + (first ? 2 : 0) + (last ? 4 : 0);
        PutBigEndian32(head, std::uint32_t(size));
        std::memcpy(head + 4, DataChunk, 4);
        std::uint32_t crc = strip.Crc;
        if (first) {
            std::memcpy(head + 8, StreamHeader, 2);
            headSize = 10;
        }
        adler = adler32_combine(adler, strip.Adler, z_off_t(strip.Length));
        std::uint8_t tail[8];
        std::size_t tailSize = 0;
        if (last) {
            PutBigEndian32(tail, std::uint32_t(adler));
            crc = Crc32(crc, tail, 4);
            tailSize = 4;
        }
        PutBigEndian32(tail + tailSize, crc);
        tailSize += 4;
        if (!sink(head, headSize) || !sink(strip.Deflated.data(), strip.Deflated.size()) || !sink(tail, tailSize))
            return false;
    }
    out.clear();
    PutChunk(out, "IEND", nullptr, 0);
    return sink(out.data(), out.size());
}

} // namespace

bool EncodePng(const TBitmap& bitmap, const TPngSink& sink, const TPngOptions& options)
{
    return Encode(bitmap, nullptr, sink, options);
}

bool EncodeRgbaPng(const TBitmap& bitmap, const std::vector<std::uint8_t>& alpha, const TPngSink& sink,
                   const TPngOptions& options)
{
    if (alpha.size() != std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()))
        throw std::invalid_argument("the alpha does not hold one byte for each pixel");
    return Encode(bitmap, alpha.data(), sink, options);
}

std::vector<std::uint8_t> EncodePng(const TBitmap& bitmap, const TPngOptions& options)
{
    std::vector<std::uint8_t> png;
    EncodePng(bitmap, [&png](const std::uint8_t* bytes, std::size_t size) {
        png.insert(png.end(), bytes, bytes + size);
        return true;
    }, options);
    return png;
}

bool WritePng(const TBitmap& bitmap, const std::string& path, const TPngOptions& options)
{
    if (bitmap.Empty())
        return false;
    TAtomicFile file(path);
    // The sink's failure travels out of the encoder as a refusal and is
    // raised again here, with the system's reason it carries.
    std::exception_ptr failure;
    const bool encoded = EncodePng(bitmap, [&file, &failure](const std::uint8_t* bytes, std::size_t size) {
        try {
            file.Write(bytes, size);
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    }, options);
    if (failure)
        std::rethrow_exception(failure);
    if (!encoded)
        return false;
    file.Commit();
    return true;
}

} // namespace quorin
