#include "PngEncoder.h"

#include "Bitmap.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace quorin {

namespace {

constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
constexpr std::int32_t RowsPerStrip = 64;

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size)
{
    PutBigEndian32(out, std::uint32_t(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    PutBigEndian32(out, std::uint32_t(crc));
}

// One row as the PNG holds it: the filter byte, then red, green, blue per
// pixel, each byte less the byte of the same colour to its left (Sub) or
// above (Up).
void FilterRow(const TBitmap& bitmap, std::int32_t row, TPngOptions::TFilter filter, std::uint8_t* out)
{
    const std::int32_t width = bitmap.Width();
    const std::uint8_t* bgr = bitmap.ScanLine(row);
    *out++ = std::uint8_t(filter);
    if (filter == TPngOptions::TFilter::Up && row > 0) {
        const std::uint8_t* above = bitmap.ScanLine(row - 1);
        for (std::int32_t x = 0; x < width; ++x, bgr += 3, above += 3, out += 3) {
            out[0] = std::uint8_t(bgr[2] - above[2]);
            out[1] = std::uint8_t(bgr[1] - above[1]);
            out[2] = std::uint8_t(bgr[0] - above[0]);
        }
        return;
    }
    std::uint8_t left[3] = {0, 0, 0};
    const bool sub = filter == TPngOptions::TFilter::Sub;
    for (std::int32_t x = 0; x < width; ++x, bgr += 3, out += 3) {
        const std::uint8_t rgb[3] = {bgr[2], bgr[1], bgr[0]};
        for (int i = 0; i < 3; ++i) {
            out[i] = sub ? std::uint8_t(rgb[i] - left[i]) : rgb[i];
            left[i] = rgb[i];
        }
    }
}

struct TStrip {
    std::vector<std::uint8_t> Deflated;
    uLong Adler = 1;
    uLong Length = 0;
};

// Compresses rows [first, end) as raw deflate data; a strip that is not the
// last ends with a sync flush, so the next strip's data can follow it
// directly in the same stream.
void CompressStrip(const TBitmap& bitmap, std::int32_t first, std::int32_t end, bool last, const TPngOptions& options, TStrip& strip)
{
    const std::size_t rowBytes = 1 + std::size_t(bitmap.Width()) * 3;
    std::vector<std::uint8_t> rows(rowBytes * std::size_t(end - first));
    for (std::int32_t r = first; r < end; ++r)
        FilterRow(bitmap, r, options.Filter, rows.data() + rowBytes * std::size_t(r - first));
    strip.Adler = adler32(1L, rows.data(), uInt(rows.size()));
    strip.Length = uLong(rows.size());

    z_stream z{};
    if (deflateInit2(&z, options.Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("The PNG compressor did not start");
    strip.Deflated.resize(deflateBound(&z, uLong(rows.size())) + 16);
    z.next_in = rows.data();
    z.avail_in = uInt(rows.size());
    z.next_out = strip.Deflated.data();
    z.avail_out = uInt(strip.Deflated.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool complete = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
    strip.Deflated.resize(strip.Deflated.size() - z.avail_out);
    strip.Deflated.shrink_to_fit(); // the bound is about the size of the rows
    deflateEnd(&z);
    if (!complete)
        throw std::runtime_error("The PNG compressor failed");
}

std::vector<TStrip> CompressStrips(const TBitmap& bitmap, const TPngOptions& options)
{
    const std::int32_t height = bitmap.Height();
    const std::int32_t count = (height + RowsPerStrip - 1) / RowsPerStrip;
    std::vector<TStrip> strips(static_cast<std::size_t>(count));
    unsigned threads = options.Threads ? options.Threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, unsigned(count));
    std::exception_ptr failure;
    std::vector<std::thread> workers;
    // Strip i goes to worker i mod threads: the work is even and no queue
    // is needed.
    const auto work = [&](unsigned worker) {
        try {
            for (std::int32_t i = std::int32_t(worker); i < count; i += std::int32_t(threads))
                CompressStrip(bitmap, i * RowsPerStrip, std::min(height, (i + 1) * RowsPerStrip), i == count - 1, options, strips[std::size_t(i)]);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(work, t);
    work(0);
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return strips;
}

} // namespace

bool EncodePng(const TBitmap& bitmap, const TPngSink& sink, const TPngOptions& options)
{
    if (bitmap.Empty())
        return false;
    const std::vector<TStrip> strips = CompressStrips(bitmap, options);

    std::vector<std::uint8_t> out(Signature, Signature + 8);
    std::vector<std::uint8_t> header;
    PutBigEndian32(header, std::uint32_t(bitmap.Width()));
    PutBigEndian32(header, std::uint32_t(bitmap.Height()));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace
    PutChunk(out, "IHDR", header.data(), header.size());

    // The IDAT chunks together hold one zlib stream: its header, the strips'
    // deflate data in order, and the combined checksum. Each strip goes out
    // in a chunk of its own.
    std::vector<std::uint8_t> data = {0x78, 0x01}; // deflate, 32 KiB window, no dictionary
    uLong adler = 1;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const TStrip& strip = strips[i];
        data.insert(data.end(), strip.Deflated.begin(), strip.Deflated.end());
        adler = adler32_combine(adler, strip.Adler, z_off_t(strip.Length));
        if (i + 1 == strips.size())
            PutBigEndian32(data, std::uint32_t(adler));
        PutChunk(out, "IDAT", data.data(), data.size());
        if (!sink(out.data(), out.size()))
            return false;
        out.clear();
        data.clear();
    }
    PutChunk(out, "IEND", nullptr, 0);
    return sink(out.data(), out.size());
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = EncodePng(bitmap, [fd](const std::uint8_t* bytes, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, bytes + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }, options);
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

} // namespace quorin
