/*
 * Computes MD5 incrementally: md5_append counts the bits and buffers bytes until a 64-byte block
 * is full, md5_process mixes each full block into the four chaining words, and md5_finish pads the
 * message and writes the digest. The caller's md5_state_s is the only state; calls must run
 * md5_init, any number of md5_append calls, then md5_finish once.
 */
#include "Md5.h"

#include <cstring>

namespace {

// floor(2^32 * |sin(i + 1)|), i = 0 to 63.
uint32_t const SINE_TABLE[64] = {
    0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu,
    0xf57c0fafu, 0x4787c62au, 0xa8304613u, 0xfd469501u,
    0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu,
    0x6b901122u, 0xfd987193u, 0xa679438eu, 0x49b40821u,
    0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau,
    0xd62f105du, 0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u,
    0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu,
    0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au,
    0xfffa3942u, 0x8771f681u, 0x6d9d6122u, 0xfde5380cu,
    0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u,
    0x289b7ec6u, 0xeaa127fau, 0xd4ef3085u, 0x04881d05u,
    0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u,
    0xf4292244u, 0x432aff97u, 0xab9423a7u, 0xfc93a039u,
    0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u,
    0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u,
    0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu, 0xeb86d391u,
};

// Left-rotation amounts, four per round.
int const SHIFTS[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n is always between 4 and 23 from SHIFTS, so neither shift is by 32 or more.
uint32_t rotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The first byte is the least significant, e.g. bytes 01 00 00 00 give 1.
uint32_t readLittleEndian(unsigned char const* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

void writeLittleEndian(uint32_t word, unsigned char* bytes)
{
    for (int i = 0; i < 4; i++)
        bytes[i] = static_cast<unsigned char>(word >> (8 * i));
}

uint64_t bitCountOf(md5_state_s const* state)
{
    return uint64_t(state->bitCount[1]) << 32 | state->bitCount[0];
}

}

void md5_init(md5_state_s* state)
{
    state->bitCount[0] = 0;
    state->bitCount[1] = 0;
    state->chaining[0] = 0x67452301u;
    state->chaining[1] = 0xefcdab89u;
    state->chaining[2] = 0x98badcfeu;
    state->chaining[3] = 0x10325476u;
    std::memset(state->block, 0, sizeof state->block);
}

void md5_process(md5_state_s* state, unsigned char const* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
        x[i] = readLittleEndian(block + 4 * i);

    uint32_t a = state->chaining[0];
    uint32_t b = state->chaining[1];
    uint32_t c = state->chaining[2];
    uint32_t d = state->chaining[3];
    // Each round uses its own mixing function and its own order of the 16 words: step 17 takes
    // word (86 % 16) = 6, step 32 word 5, step 48 word 0.
    for (int step = 0; step < 64; step++) {
        int const round = step / 16;
        uint32_t mixed;
        int word;
        switch (round) {
        case 0:
            mixed = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            mixed = (b & d) | (c & ~d);
            word = (5 * step + 1) % 16;
            break;
        case 2:
            mixed = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            mixed = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        uint32_t const rotated =
            b + rotateLeft(a + mixed + x[word] + SINE_TABLE[step], SHIFTS[round][step % 4]);
        // The four words rotate one place each step, so after 64 steps a, b, c, d hold the block's
        // contribution to add to the chaining words.
        a = d;
        d = c;
        c = b;
        b = rotated;
    }
    state->chaining[0] += a;
    state->chaining[1] += b;
    state->chaining[2] += c;
    state->chaining[3] += d;
}

void md5_append(md5_state_s* state, char const* data, int length)
{
    if (length <= 0)
        return;
    unsigned char const* bytes = reinterpret_cast<unsigned char const*>(data);
    size_t remaining = static_cast<size_t>(length);
    // The fill level must be read before the count is raised by this run.
    size_t filled = static_cast<size_t>((state->bitCount[0] >> 3) & 63u);

    // The count is 64 bits wide: the low word carries into the high one
    // once the message passes 2^29 bytes.
    uint64_t const bits = bitCountOf(state) + (uint64_t(remaining) << 3);
    state->bitCount[0] = static_cast<uint32_t>(bits);
    state->bitCount[1] = static_cast<uint32_t>(bits >> 32);

    // A partial block is topped up first: with 10 bytes buffered and 100 appended, 54 complete the
    // block, which is processed, and the other 46 are buffered.
    if (filled > 0) {
        size_t const taken = remaining < 64 - filled ? remaining : 64 - filled;
        std::memcpy(state->block + filled, bytes, taken);
        bytes += taken;
        remaining -= taken;
        if (filled + taken < 64)
            return;
        md5_process(state, state->block);
    }
    // Full blocks are hashed straight from the caller's bytes without copying.
    for (; remaining >= 64; remaining -= 64, bytes += 64)
        md5_process(state, bytes);
    std::memcpy(state->block, bytes, remaining);
}

void md5_finish(md5_state_s* state, unsigned char digest[16])
{
    // The length is captured before padding, because the padding appends raise the count.
    unsigned char length[8];
    writeLittleEndian(state->bitCount[0], length);
    writeLittleEndian(state->bitCount[1], length + 4);

    // 0x80, then zeros up to 56 bytes into a block, then the length.
    static unsigned char const PADDING[64] = {0x80};
    int const filled = static_cast<int>((state->bitCount[0] >> 3) & 63u);
    // The padding leaves the fill at 56: a fill of 55 takes 1 byte, a fill of 56 takes 64 and
    // wraps to 56 in a new block; the 8 length bytes then complete a block, which md5_append
    // processes.
    int const padding = filled < 56 ? 56 - filled : 120 - filled;
    md5_append(state, reinterpret_cast<char const*>(PADDING), padding);
    md5_append(state, reinterpret_cast<char const*>(length), 8);

    for (int i = 0; i < 4; i++)
        writeLittleEndian(state->chaining[i], digest + 4 * i);
}
