// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductKind.h"

#include "CompressedTwin.h"
#include "NetCdfReader.h"
#include "ProductLayout.h"

#include <bzlib.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quorin {

namespace {

// Bytes that decide the kind: the raw marker ends at byte 30.
constexpr std::size_t HeadBytes = ProductLayout::MarkerEnd;
using THead = std::array<std::uint8_t, HeadBytes>;

// Up to `want` bytes from the start of the file; fewer at its end or on an
// error.
std::size_t ReadStart(int fd, std::uint8_t* into, std::size_t want)
{
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, into + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

// The first decoded bytes of a bzip2 file, fed in small pieces so that only
// as much is read as the first block needs.
std::size_t DecodedStart(int fd, THead& head)
{
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return 0;
    std::array<char, 64 * 1024> input{};
    stream.next_out = reinterpret_cast<char*>(head.data());
    stream.avail_out = unsigned(head.size());
    int status = BZ_OK;
    while (status == BZ_OK && stream.avail_out > 0) {
        if (stream.avail_in == 0) {
            const std::size_t n = ReadStart(fd, reinterpret_cast<std::uint8_t*>(input.data()), input.size());
            if (n == 0)
                break;
            stream.next_in = input.data();
            stream.avail_in = unsigned(n);
        }
        status = BZ2_bzDecompress(&stream);
    }
    const std::size_t got = head.size() - stream.avail_out;
    BZ2_bzDecompressEnd(&stream);
    return got;
}

} // namespace

TProductKind KindOfHead(const std::uint8_t* head, std::size_t size)
{
    if (TNetCdfReader::Instance().Accepts(head, size))
        return TProductKind::NetCdf;
    if (size >= ProductLayout::MarkerEnd &&
        ((unsigned(head[ProductLayout::MarkerOffset]) << 8) | head[ProductLayout::MarkerOffset + 1]) ==
            ProductLayout::RasterOffset)
        return TProductKind::Raw;
    return TProductKind::None;
}

TProductKind KindOfFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return TProductKind::None;
    THead head{};
    const std::size_t got = IsCompressedName(path) ? DecodedStart(fd, head) : ReadStart(fd, head.data(), head.size());
    ::close(fd);
    return KindOfHead(head.data(), got);
}

} // namespace quorin
