// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "PngEncoder.h"

#include <QImage>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace quorin;

namespace {

// Smooth gradients with noise and flat runs, so that every filter has
// something to predict and something it cannot.
void Fill(TBitmap& bitmap)
{
    std::uint32_t state = 7;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* line = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const bool flat = (x / 7 + y / 5) % 3 == 0;
            line[3 * x] = flat ? 24 : std::uint8_t(x * 3 + y);
            line[3 * x + 1] = flat ? 24 : std::uint8_t(y * 2);
            line[3 * x + 2] = flat ? 24 : std::uint8_t(state >> 24);
        }
    }
}

} // namespace

TEST(PngEncoder, DecodesToTheSamePixelsWithEveryFilterDeflaterAndThreadCount)
{
    using F = TPngOptions::TFilter;
    constexpr TDeflater Isal = TDeflater::Isal, Zlib = TDeflater::Zlib;
    struct Case { int width, height; F filter; int level; unsigned threads; TDeflater deflater; };
    const Case cases[] = {
        {1, 1, F::Up, 1, 0, Zlib},     {5, 3, F::None, 1, 1, Zlib},   {97, 64, F::Sub, 1, 2, Zlib},  {97, 65, F::Up, 1, 2, Zlib},
        {300, 200, F::Up, 6, 3, Zlib}, {300, 200, F::Sub, 0, 4, Zlib}, {33, 129, F::None, 9, 2, Zlib}, {640, 1, F::Up, 1, 8, Zlib},
        {1, 1, F::Up, 1, 0, Isal},     {5, 3, F::None, 0, 1, Isal},   {97, 64, F::Sub, 1, 2, Isal},  {97, 65, F::Up, 2, 2, Isal},
        {300, 200, F::Up, 3, 3, Isal}, {300, 200, F::Sub, 0, 4, Isal}, {33, 129, F::None, 1, 2, Isal}, {640, 1, F::Up, 1, 8, Isal},
        // Strips larger than a stored block, and many of them.
        {9000, 130, F::Up, 1, 0, Isal}, {9000, 130, F::None, 0, 2, Isal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " filter " + std::to_string(int(c.filter)) +
                     " level " + std::to_string(c.level) + " threads " + std::to_string(c.threads) +
                     (c.deflater == Isal ? " isal" : " zlib"));
        TBitmap bitmap;
        bitmap.SetSize(c.width, c.height);
        Fill(bitmap);
        const std::vector<std::uint8_t> png = EncodePng(bitmap, {c.filter, c.level, c.threads, c.deflater});
        QImage image;
        ASSERT_TRUE(image.loadFromData(png.data(), int(png.size()), "PNG"));
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < c.height; ++y) {
            const uchar* decoded = rgb.constScanLine(y);
            const std::uint8_t* source = bitmap.ScanLine(y);
            for (int x = 0; x < c.width; ++x)
                ASSERT_TRUE(decoded[3 * x] == source[3 * x + 2] && decoded[3 * x + 1] == source[3 * x + 1] &&
                            decoded[3 * x + 2] == source[3 * x])
                    << x << "," << y;
        }
    }
}

// The alpha goes through every filter with the colours, the Up filter
// subtracting the row above's alpha too; a transparent pixel keeps its
// colour bytes.
TEST(PngEncoder, RgbaDecodesToTheSamePixelsAndAlpha)
{
    using F = TPngOptions::TFilter;
    struct Case { int width, height; F filter; unsigned threads; TDeflater deflater; };
    const Case cases[] = {
        {1, 1, F::Up, 0, TDeflater::Isal},    {97, 65, F::Up, 2, TDeflater::Isal},
        {97, 130, F::Sub, 3, TDeflater::Zlib}, {33, 70, F::None, 1, TDeflater::Zlib},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " filter " + std::to_string(int(c.filter)));
        TBitmap bitmap;
        bitmap.SetSize(c.width, c.height);
        Fill(bitmap);
        std::vector<std::uint8_t> alpha(std::size_t(c.width) * c.height);
        for (std::size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : std::uint8_t(i * 7);
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(EncodeRgbaPng(bitmap, alpha, [&png](const std::uint8_t* bytes, std::size_t size) {
            png.insert(png.end(), bytes, bytes + size);
            return true;
        }, {c.filter, 1, c.threads, c.deflater}));
        EXPECT_EQ(png[25], 6); // RGBA
        QImage image;
        ASSERT_TRUE(image.loadFromData(png.data(), int(png.size()), "PNG"));
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < c.height; ++y) {
            const uchar* decoded = rgba.constScanLine(y);
            const std::uint8_t* source = bitmap.ScanLine(y);
            for (int x = 0; x < c.width; ++x)
                ASSERT_TRUE(decoded[4 * x] == source[3 * x + 2] && decoded[4 * x + 1] == source[3 * x + 1] &&
                            decoded[4 * x + 2] == source[3 * x] && decoded[4 * x + 3] == alpha[std::size_t(y) * c.width + x])
                    << x << "," << y;
        }
    }
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    EXPECT_THROW(EncodeRgbaPng(bitmap, std::vector<std::uint8_t>(15), [](const std::uint8_t*, std::size_t) { return true; }),
                 std::invalid_argument);
}

// Strips go to whichever thread is free: the file must not depend on how
// many threads there are, nor on which strips each of them took.
TEST(PngEncoder, TheBytesAreTheSameOnOneThreadAsOnSeveral)
{
    TBitmap bitmap;
    bitmap.SetSize(90, 64 * 9 + 5);
    Fill(bitmap);
    for (const TDeflater deflater : {TDeflater::Isal, TDeflater::Zlib}) {
        const std::vector<std::uint8_t> alone = EncodePng(bitmap, {TPngOptions::TFilter::Up, 1, 1, deflater});
        for (const unsigned threads : {2u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(threads) + (deflater == TDeflater::Isal ? " threads, isal" : " threads, zlib"));
            EXPECT_EQ(EncodePng(bitmap, {TPngOptions::TFilter::Up, 1, threads, deflater}), alone);
        }
    }
}

namespace {
// Leaves `value` in every 16-bit word of the next 256 KiB of the calling
// thread's stack, as work done before on that thread may: a thread that
// starts reuses the stack of one that ended, as it was left.
[[gnu::noinline]] void LeaveOnStack(std::uint16_t value)
{
    std::uint16_t words[128 * 1024];
    volatile std::uint16_t* const kept = words;
    for (std::size_t i = 0; i < std::size(words); ++i)
        kept[i] = value;
}
} // namespace

// A deflater that reads memory nobody set compresses differently from one
// thread to another, depending on what each ran before.
TEST(PngEncoder, TheBytesDoNotDependOnWhatTheThreadRanBefore)
{
    TBitmap bitmap;
    bitmap.SetSize(90, 64 * 2 + 5);
    Fill(bitmap);
    for (const TDeflater deflater : {TDeflater::Isal, TDeflater::Zlib}) {
        const TPngOptions options{TPngOptions::TFilter::Up, 1, 1, deflater};
        LeaveOnStack(0);
        const std::vector<std::uint8_t> clean = EncodePng(bitmap, options);
        // Small numbers, such as counts and flags leave.
        for (const std::uint16_t value : {1, 9}) {
            SCOPED_TRACE(std::to_string(value) + (deflater == TDeflater::Isal ? " left, isal" : " left, zlib"));
            LeaveOnStack(value);
            EXPECT_EQ(EncodePng(bitmap, options), clean);
        }
    }
}

TEST(PngEncoder, TheStreamIsStandard)
{
    // The layout a strict reader checks: signature, IHDR first with the
    // size, RGB at 8 bits, IEND last.
    TBitmap bitmap;
    bitmap.SetSize(70, 130);
    Fill(bitmap);
    const std::vector<std::uint8_t> png = EncodePng(bitmap);
    ASSERT_GT(png.size(), 45u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(png[19], 70);
    EXPECT_EQ(png[23], 130);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
    TBitmap empty;
    EXPECT_TRUE(EncodePng(empty).empty());
}

TEST(PngEncoder, LevelsADeflaterDoesNotHaveAreRefused)
{
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    struct Case { TDeflater deflater; int level; };
    for (const Case c : {Case{TDeflater::Isal, 4}, Case{TDeflater::Isal, -1}, Case{TDeflater::Zlib, 10}}) {
        SCOPED_TRACE(c.level);
        EXPECT_THROW(EncodePng(bitmap, {TPngOptions::TFilter::Up, c.level, 0, c.deflater}), std::invalid_argument);
    }
}

namespace {
std::uint32_t BigEndian32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]; }
} // namespace

// Checked here with zlib's own checksums and inflater, whatever compressed
// the picture: every chunk's CRC, and one zlib stream across the IDAT chunks
// whose Adler-32 holds and which inflates to exactly the filtered rows.
TEST(PngEncoder, ChunkChecksumsAndTheStreamChecksumHold)
{
    TBitmap bitmap;
    bitmap.SetSize(50, 200);
    Fill(bitmap);
    struct Case { const char* name; TPngOptions options; };
    const Case cases[] = {
        {"isal", {}},
        {"zlib", {TPngOptions::TFilter::Up, 1, 0, TDeflater::Zlib}},
        {"isal on one thread", {TPngOptions::TFilter::Sub, 2, 1, TDeflater::Isal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> png = EncodePng(bitmap, c.options);
        std::vector<std::uint8_t> stream;
        int chunks = 0;
        for (std::size_t at = 8; at + 12 <= png.size();) {
            const std::uint32_t length = BigEndian32(&png[at]);
            ASSERT_LE(at + 12 + length, png.size());
            const std::uint8_t* type = &png[at + 4];
            EXPECT_EQ(crc32(0, type, uInt(length + 4)), BigEndian32(type + 4 + length)) << "chunk " << chunks;
            if (std::string(type, type + 4) == "IDAT")
                stream.insert(stream.end(), type + 4, type + 4 + length);
            at += 12 + length;
            ++chunks;
        }
        EXPECT_GE(chunks, 2 + 200 / 64);
        std::vector<std::uint8_t> rows(200 * (1 + 50 * 3) + 1);
        uLongf size = uLongf(rows.size());
        ASSERT_EQ(uncompress(rows.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
        EXPECT_EQ(size, uLongf(200 * (1 + 50 * 3)));
    }
}
