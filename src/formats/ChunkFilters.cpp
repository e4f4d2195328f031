// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChunkFilters.h"

#include <cstring>

#include <emmintrin.h>
#include <isa-l/igzip_lib.h>

namespace quorin {

// Undoes deflate and shuffle on one chunk, writing into buffers the caller provides. The two
// functions share no state, so several threads can run them on separate buffers. Unshuffle hands
// 4-byte elements to a vector loop and finishes with a plain one.
bool InflateChunk(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output, std::size_t outputSize)
{
    // igzip counts its input and output in 32 bits, so a larger size would be cut off in the casts
    // below.
    if (inputSize > UINT32_MAX || outputSize > UINT32_MAX)
        return false;
    inflate_state state;
    isal_inflate_init(&state);
    // Makes igzip expect the zlib header and verify the checksum that ends the stream.
    state.crc_flag = ISAL_ZLIB;
    state.next_in = const_cast<std::uint8_t*>(input);
    state.avail_in = std::uint32_t(inputSize);
    state.next_out = output;
    state.avail_out = std::uint32_t(outputSize);
    const int result = isal_inflate_stateless(&state);
    // A stream that inflates to fewer bytes also ends with ISAL_DECOMP_OK, so the total is
    // compared too.
    return result == ISAL_DECOMP_OK && state.total_out == outputSize;
}

namespace {

// Four planes of 16 bytes into 16 whole 4-byte elements at a time.
std::size_t Unshuffle4(const std::uint8_t* input, std::uint8_t* output, std::size_t count)
{
    const std::uint8_t* planes[4] = {input, input + count, input + 2 * count, input + 3 * count};
    std::size_t i = 0;
    // Whole groups of 16 only, so no load reads past a plane's end; with 35 elements this stops at
    // 32.
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[0] + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[1] + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[2] + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[3] + i));
        // Pairs bytes of the first two planes as a0 b0 a1 b1; joining these pairs with those of c
        // and d below gives a0 b0 c0 d0, one whole element.
        const __m128i abLow = _mm_unpacklo_epi8(a, b), abHigh = _mm_unpackhi_epi8(a, b);
        const __m128i cdLow = _mm_unpacklo_epi8(c, d), cdHigh = _mm_unpackhi_epi8(c, d);
        auto* out = reinterpret_cast<__m128i*>(output + 4 * i);
        _mm_storeu_si128(out + 0, _mm_unpacklo_epi16(abLow, cdLow));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(abLow, cdLow));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(abHigh, cdHigh));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(abHigh, cdHigh));
    }
    return i;
}

} // namespace

void Unshuffle(const std::uint8_t* input, std::uint8_t* output, std::size_t count, std::size_t elementSize, std::size_t bytes)
{
    std::size_t done = elementSize == 4 ? Unshuffle4(input, output, count) : 0;
    // Takes up where the vector loop stopped, or at 0 for other element sizes. With 3 elements of
    // 2 bytes, byte 1 of element 1 moves from input 4 to output 3.
    for (std::size_t i = done; i < count; ++i)
        for (std::size_t b = 0; b < elementSize; ++b)
            output[i * elementSize + b] = input[b * count + i];
    const std::size_t whole = count * elementSize;
    if (bytes > whole)
        std::memcpy(output + whole, input + whole, bytes - whole);
}

} // namespace quorin
