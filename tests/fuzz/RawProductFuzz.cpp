// SPDX-License-Identifier: GPL-3.0-or-later
// The raw product layout read from arbitrary bytes with a claimed file length,
// so that both grids and every length check are reached without a file of
// tens of MB.
//
// Input: a selector byte (bit 0: a float product's name; bits 1 to 3: how the
// claimed length is made), 8 bytes that the claim uses, then the file's first
// bytes.
#include "ProductLayout.h"
#include "RawProductReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace quorin;

namespace {

constexpr std::size_t PrefixSize = 9;

// Claims near the lengths where the outcome changes, and any length at all.
std::uint64_t Claim(unsigned how, std::uint64_t word, std::uint64_t headSize)
{
    const std::uint64_t near = (word & 0xFFFFF) - 0x80000; // within half a MiB either way
    switch (how) {
    case 0: return headSize;
    case 1: return ProductLayout::SmallGridThreshold + near;
    case 2: return ProductLayout::LargeGridThreshold + near;
    case 3: return ProductLayout::RequiredSize({2160, 4320, 2}, ProductLayout::TCellEncoding::Float) + near;
    case 4: return ProductLayout::RequiredSize({4320, 8640, 1}, ProductLayout::TCellEncoding::Float) + near;
    case 5: return word;
    default: return headSize + (word & 0xFFFF);
    }
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < PrefixSize)
        return 0;
    const unsigned selector = bytes[0];
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + 1, sizeof word);
    const std::uint8_t* head = bytes + PrefixSize;
    std::size_t headSize = size - PrefixSize;
    const std::uint64_t claimed = Claim((selector >> 1) & 7, word, headSize);
    // The bytes are the file's first bytes, so never more than it holds.
    if (headSize > claimed)
        headSize = std::size_t(claimed);
    const std::string name = selector & 1 ? "A2023001.L3m_DAY_CHL_chlor_a_9km.hdf4" : "A2023001.L3m_8D_CHL_chlor_a_9km.hdf4";

    const TReadResult result = ReadRawProductBytes(head, headSize, claimed, name);
    if (!result.Model)
        Fail("no model");
    const TProductModel& model = *result.Model;
    const ProductLayout::TGrid grid = ProductLayout::GridForSize(claimed);
    if (model.Rows != grid.Rows || model.Columns != grid.Columns)
        Fail("grid differs from the claimed length's");
    if (model.Cells != nullptr) {
        const std::uint64_t cellBytes = std::uint64_t(model.CellCount()) * model.CellWidth();
        if (model.Cells < head || std::uint64_t(model.Cells - head) + cellBytes > headSize)
            Fail("cells reach past the bytes given");
        if (!result.Notice.empty())
            Fail("cells taken with a notice");
    }
    return 0;
}
