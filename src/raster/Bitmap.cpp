// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quorin {

// Owns a bitmap's pixel buffer and the canvas that draws on it. Resizing replaces the buffer,
// either keeping the shared area or leaving the contents undefined, and then reports the change
// through Modified. Single-pixel access goes through ScanLine, which checks the row. SetPixel and
// writes through ScanLine report nothing themselves, so the caller calls Modified once its drawing
// is done.
TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>(*this)) {}

TBitmap::~TBitmap() = default;

std::size_t TBitmap::StrideFor(std::int32_t width)
{
    // Width 5 takes 15 bytes, padded to 16. Widening before the multiplication keeps it out of
    // 32-bit arithmetic.
    return (std::size_t(width) * 3 + 3) & ~std::size_t(3);
}

void TBitmap::SetWidth(std::int32_t width) { SetSize(width, FHeight); }

void TBitmap::SetHeight(std::int32_t height) { SetSize(FWidth, height); }

void TBitmap::SetSize(std::int32_t width, std::int32_t height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("Bitmap size must not be negative");
    if (width == FWidth && height == FHeight)
        return;
    Reallocate(width, height);
    Modified();
}

void TBitmap::SetSizeForPainting(std::int32_t width, std::int32_t height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("Bitmap size must not be negative");
    if (width == FWidth && height == FHeight)
        return;
    const std::size_t stride = StrideFor(width);
    // The old buffer goes before the new one is allocated, so the two are not held together.
    FBits = TPixelMemory();
    if (width > 0 && height > 0)
        FBits = TPixelMemory(stride * std::size_t(height));
    FWidth = width;
    FHeight = height;
    FStride = stride;
    Modified();
}

// A size of 0 in either direction holds no pixels at all.
void TBitmap::Reallocate(std::int32_t width, std::int32_t height)
{
    const std::size_t stride = StrideFor(width);
    TPixelMemory bits;
    if (width > 0 && height > 0) {
        const std::size_t size = stride * std::size_t(height);
        bits = TPixelMemory(size);
        std::memset(bits.get(), 0xFF, size);
        const std::int32_t keepRows = std::min(height, FHeight);
        const std::size_t keepBytes = std::size_t(std::min(width, FWidth)) * 3;
        // Copied row by row because the strides may differ: widening from 4 to 5 pixels moves rows
        // from 12 to 16 bytes apart.
        if (FBits && keepBytes > 0)
            for (std::int32_t row = 0; row < keepRows; ++row)
                std::memcpy(bits.get() + stride * std::size_t(row), FBits.get() + FStride * std::size_t(row), keepBytes);
    }
    // Replaced only now, since the copy above reads the old buffer with the old stride and sizes.
    FBits = std::move(bits);
    FWidth = width;
    FHeight = height;
    FStride = stride;
}

void TBitmap::SwapPixels(TBitmap& other)
{
    std::swap(FPixelFormat, other.FPixelFormat);
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    std::swap(FStride, other.FStride);
    std::swap(FBits, other.FBits);
    // Observers are told only after every member is exchanged, so neither sees a size that doesn't
    // match its buffer.
    Modified();
    other.Modified();
}

std::uint8_t* TBitmap::ScanLine(std::int32_t row)
{
    // The buffer test matters for a bitmap of width 0 with a height: its rows are in range but
    // have no memory.
    if (row < 0 || row >= FHeight || !FBits)
        throw std::out_of_range("Scan line index out of range");
    return FBits.get() + FStride * std::size_t(row);
}

const std::uint8_t* TBitmap::ScanLine(std::int32_t row) const
{
    return const_cast<TBitmap*>(this)->ScanLine(row);
}

TColor TBitmap::Pixel(std::int32_t x, std::int32_t y) const
{
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight)
        return clBlack;
    const std::uint8_t* p = ScanLine(y) + 3 * std::size_t(x);
    return RGBColour(p[2], p[1], p[0]);
}

void TBitmap::SetPixel(std::int32_t x, std::int32_t y, TColor colour)
{
    // Ignored without an error: the canvas relies on this to clip line pixels that leave the
    // bitmap sideways.
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight)
        return;
    std::uint8_t* p = ScanLine(y) + 3 * std::size_t(x);
    p[0] = BlueOf(colour);
    p[1] = GreenOf(colour);
    p[2] = RedOf(colour);
}

void TBitmap::Modified()
{
    ++FModifiedCount;
    if (OnChange)
        OnChange();
}

} // namespace quorin
