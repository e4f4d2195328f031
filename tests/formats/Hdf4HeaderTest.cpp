// SPDX-License-Identifier: GPL-3.0-or-later
#include "Hdf4Descriptors.h"
#include "ProductFiles.h"
#include "ProductReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <optional>

using namespace quorin;

namespace {

// Checks how the length of an HDF4 raster is found in the file's descriptor blocks and what a raw
// product's reader does with it. The first test hands header bytes straight to the lookup, the
// second writes whole files and opens them through the reader. Both look for the element at byte
// 2502, where the raster starts. The lengths below are rows times columns times bytes per cell, so
// a whole 9 km index product needs 2502 + 18662400 = 18664902 bytes.
constexpr std::uint32_t Raster9kmIndex = 2160u * 4320u * 2u;
constexpr std::uint32_t Raster4kmIndex = 4320u * 8640u * 2u;
constexpr std::uint32_t Raster9kmFloat = 2160u * 4320u * 4u;

} // namespace

TEST(Hdf4Descriptors, FollowTheBlockChainToTheElementAtAnOffset)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<std::uint32_t> length;
    };
    // Builds 2502 zero bytes with the magic in front and lets `fill` write the blocks, the first
    // at byte 4. The raster's offset is thus the first byte past the header.
    const auto header = [](auto&& fill) {
        std::vector<std::uint8_t> bytes(2502, 0);
        PutBigEndian(bytes, 0, 0x0e031301, 4);
        fill(bytes);
        return bytes;
    };
    std::vector<std::uint8_t> noMagic = Hdf4Header(Raster9kmIndex);
    // Changes only the last byte of the magic, so the descriptors behind it are still whole and
    // the refusal can come from nothing else.
    noMagic[3] = 0x02;
    std::vector<std::uint8_t> cutHeader = Hdf4Header(Raster9kmIndex);
    cutHeader.resize(30); // the raster's descriptor runs past the end
    const Case cases[] = {
        {"the raster in the first block", Hdf4Header(Raster9kmIndex), Raster9kmIndex},
        {"no HDF4 magic", noMagic, std::nullopt},
        {"shorter than the magic", {0x0e, 0x03, 0x13}, std::nullopt},
        {"the raster in a later block",
         header([](auto& b) {
             // The first block names 1000 as the next one. There the element at 300 must be passed
             // over before the one at 2502 gives 1234.
             PutDescriptorBlock(b, 4, 1000, {{30, 200, 92}});
             PutDescriptorBlock(b, 1000, 0, {{720, 300, 12}, {702, 2502, 1234}});
         }),
         1234},
        {"an unused descriptor at that offset is passed over",
         header([](auto& b) {
             // Both descriptors name offset 2502, so stopping at the first would give 99 instead
             // of 4321.
             PutDescriptorBlock(b, 4, 600, {{1, 2502, 99}});
             PutDescriptorBlock(b, 600, 0, {{702, 2502, 4321}});
         }),
         4321},
        {"no descriptor names the offset", header([](auto& b) { PutDescriptorBlock(b, 4, 0, {{702, 2503, 5}}); }), std::nullopt},
        {"a chain that loops ends",
         header([](auto& b) {
             // The blocks at 4 and 600 name each other and neither holds the offset, so a lookup
             // that only followed the links would not end.
             PutDescriptorBlock(b, 4, 600, {{30, 200, 92}});
             PutDescriptorBlock(b, 600, 4, {{30, 300, 92}});
         }),
         std::nullopt},
        {"a block that points at itself ends", header([](auto& b) { PutDescriptorBlock(b, 4, 4, {{30, 200, 92}}); }), std::nullopt},
        {"a count that runs past the end", header([](auto& b) { PutBigEndian(b, 4, 300, 2); }), std::nullopt},
        {"a next block past the end", header([](auto& b) { PutDescriptorBlock(b, 4, 2500, {{30, 200, 92}}); }), std::nullopt},
        {"a descriptor cut off by the end of the bytes", cutHeader, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hdf4ElementLength(c.bytes.data(), c.bytes.size(), 2502), c.length);
    }
}

TEST(Hdf4Header, SettlesTheGridThatTheSizeOfARawProductChooses)
{
    struct Case {
        const char* name;
        const char* file;
        std::uint64_t size;
        std::vector<std::uint8_t> header;
        std::string notice; // "" when the cells are read
        std::string reason;
    };
    // The raster's descriptor would be in a block past the end of the file.
    std::vector<std::uint8_t> brokenChain = Hdf4Header(Raster4kmIndex);
    // Rewriting the first block takes away the raster's length: the descriptor left at 2502 is an
    // unused one, and the next block lies near 4 GB.
    PutDescriptorBlock(brokenChain, 4, 0xFFFFFF00, {{30, 200, 92}, {1, 2502, 0}});
    const Case cases[] = {
        {"a 4 km product cut to 30 MB", "cut.hdf4", 30000000, Hdf4Header(Raster4kmIndex),
         "File cut short: cut.hdf4 holds 30000000 bytes, but its raster of 74649600 bytes from byte 2502 needs 74652102.", ""},
        {"a 9 km product cut below the smaller grid's size", "small.hdf4", 10000000, Hdf4Header(Raster9kmIndex),
         "File cut short: small.hdf4 holds 10000000 bytes, but its raster of 18662400 bytes from byte 2502 needs 18664902.", ""},
        {"a whole 9 km product with its trailing header", "whole.hdf4", 18664902 + 40000, Hdf4Header(Raster9kmIndex), "", ""},
        {"a whole 9 km float product", "A.L3m_DAY_CHL_chlor_a_9km.hdf4", 37327302 + 40000, Hdf4Header(Raster9kmFloat), "", ""},
        {"a raster of another length that fits the file", "other.hdf4", 18664902 + 40000, Hdf4Header(1000000),
         "Unexpected data format",
         "This is not a Level-3 mapped product of the archive's grids: its raster holds another number of cells. "
         "The HDF4 header gives a raster of 1000000 bytes, but the grid of 4320 x 2160 cells of 2 bytes that the file's size selects needs 18662400."},
        {"a float product's length under an index product's name is read as floats", "renamed.hdf4", 37327302,
         Hdf4Header(Raster9kmFloat), "", ""},
        {"a header that cannot be followed leaves the size rule", "broken.hdf4", 18664902 + 40000, brokenChain, "", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.file);
        WriteWithHeader(path, c.size, c.header);
        const TReadResult read = ReadProduct(path);
        EXPECT_EQ(read.Notice, c.notice);
        // The reason is compared only where a case states one; the cut files check the notice
        // alone.
        if (!c.reason.empty()) {
            EXPECT_EQ(read.NoticeReason, c.reason);
        }
        // A refused raster does not throw here: the model comes back without cells, next to the
        // notice.
        EXPECT_EQ(read.Model->HasCells(), c.notice.empty());
    }
}
