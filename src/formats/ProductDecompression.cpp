// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductDecompression.h"

#include "ArchiveGrids.h"
#include "BZ2files.h"
#include "BZip2.h"
#include "LoadFeedback.h"
#include "ProductError.h"
#include "ProductLayout.h"

#include <cstring>

namespace quorin {

namespace {

// The first bytes a product can start with: the HDF4 signature, or the
// raster offset at byte 28 (the raw reader's layout); netCDF products (the
// classic "CDF" or the HDF5 signature) pass too. Anything else decompressed
// from a .bz2 would never be shown, so its decompression stops at once.
constexpr std::size_t ProductHeadSize = ProductLayout::MarkerEnd;

std::string ProductHeadRefusal(const std::uint8_t* head, std::size_t size)
{
    const auto startsWith = [&](const char* signature, std::size_t length) {
        return size >= length && std::memcmp(head, signature, length) == 0;
    };
    if (startsWith("\x0e\x03\x13\x01", 4) || startsWith("CDF", 3) || startsWith("\x89HDF\r\n\x1a\n", 8))
        return {};
    const unsigned marker = unsigned(head[ProductLayout::MarkerOffset]) << 8 | head[ProductLayout::MarkerOffset + 1];
    if (marker == ProductLayout::RasterOffset)
        return {};
    return "The compressed file holds no product: its data starts with neither the HDF4 nor the netCDF signature, "
           "and the word at byte 28 reads " +
           std::to_string(marker) + ", not " + std::to_string(ProductLayout::RasterOffset) + ".";
}

} // namespace

std::uint64_t ProductSizeLimit()
{
    return 2 * ProductLayout::RequiredSize(FourKmGrid, ProductLayout::TCellEncoding::Float);
}

std::uint64_t DecompressProduct(const std::string& compressedPath, int outputHandle, TLoadFeedback& feedback,
                                const TDecompressedFinal& onFinal)
{
    TBZ2Options options;
    options.Progress = [&feedback](std::uint64_t consumed, std::uint64_t total) {
        feedback.Progress(total ? double(consumed) / double(total) : 0.0);
        return !feedback.Cancelled();
    };
    options.OnFinal = onFinal;
    options.MaxOutput = ProductSizeLimit();
    options.HeadSize = ProductHeadSize;
    options.CheckHead = ProductHeadRefusal;
    std::int64_t trailingAt = -1;
    options.OnTrailingBytes = [&trailingAt](std::uint64_t offset) { trailingAt = std::int64_t(offset); };
    std::uint64_t written = 0;
    try {
        written = DecompressBZ2Into(compressedPath, outputHandle, options);
    } catch (const EDecompressionStopped&) {
        throw ELoadCancelled();
    } catch (const EBZCompressionError& error) {
        // The code stays first (scripts match on it); the words say what it means.
        throw EBZCompressionError(std::string(error.what()) + ": " + error.Meaning());
    }
    if (trailingAt >= 0 && written > 0)
        feedback.ShowProblem("Trailing bytes after the compressed data were ignored",
                             "The bytes from offset " + std::to_string(trailingAt) + " of " + compressedPath +
                                 " start no bzip2 stream.");
    return written;
}

} // namespace quorin
