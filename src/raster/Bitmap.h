// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Canvas.h"
#include "PixelMemory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace quorin {

enum class TPixelFormat { pf24bit };

// A 24-bit bitmap: three bytes per pixel (blue, green, red), row 0 on top,
// scanlines padded to a multiple of 4 bytes. Newly sized bitmaps are white;
// a resize keeps the pixels of the area that the old and new sizes share.
class TBitmap {
public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    ~TBitmap();

    void SetPixelFormat(TPixelFormat format) { FPixelFormat = format; }
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    bool Is24Bit() const { return FPixelFormat == TPixelFormat::pf24bit; }

    void SetWidth(std::int32_t width);
    void SetHeight(std::int32_t height);
    void SetSize(std::int32_t width, std::int32_t height);
    // Sizes the bitmap for a caller that paints every pixel next: no pixel
    // is made white or kept, and until painted they hold anything. Memory
    // not painted yet is not touched, so a large picture that fills in row
    // by row shows its first rows at once.
    void SetSizeForPainting(std::int32_t width, std::int32_t height);
    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    // Bytes from one scanline to the next: 3 * width rounded up to 4.
    std::size_t Stride() const { return FStride; }
    // The row's first byte, writable in place; valid until the next resize.
    std::uint8_t* ScanLine(std::int32_t row);
    const std::uint8_t* ScanLine(std::int32_t row) const;
    std::uint8_t* Bits() { return FBits.get(); }
    const std::uint8_t* Bits() const { return FBits.get(); }

    TColor Pixel(std::int32_t x, std::int32_t y) const;
    void SetPixel(std::int32_t x, std::int32_t y, TColor colour);

    TCanvas& Canvas() { return *FCanvas; }

    // Exchanges the pixels (and so the sizes) with another bitmap; each keeps
    // its own canvas and observers. Lets a bitmap drawn elsewhere take the
    // place of a shown one in one step.
    void SwapPixels(TBitmap& other);

    // Tells whoever shows the bitmap that its pixels changed.
    void Modified();
    std::function<void()> OnChange;
    unsigned ModifiedCount() const { return FModifiedCount; }

private:
    static std::size_t StrideFor(std::int32_t width);
    void Reallocate(std::int32_t width, std::int32_t height);

    TPixelFormat FPixelFormat = TPixelFormat::pf24bit;
    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    std::size_t FStride = 0;
    TPixelMemory FBits;
    std::unique_ptr<TCanvas> FCanvas;
    unsigned FModifiedCount = 0;
};

} // namespace quorin
