// The MD5 message digest (RFC 1321), computed incrementally: initialise a
// state, append byte runs of any sizes, then finish into 16 digest bytes.
// The state is a plain record owned by the caller.
#ifndef KELVANE_MD5_H
#define KELVANE_MD5_H

#include <cstdint>

struct md5_state_s {
    uint32_t bitCount[2];     // message length in bits, low word first
    uint32_t chaining[4];     // A, B, C, D
    unsigned char block[64];  // bytes of the block being filled
};

void md5_init(md5_state_s* state);
// A length of 0 or less appends nothing.
void md5_append(md5_state_s* state, char const* data, int length);
// Pads, appends the bit count and writes the chaining words, least
// significant byte first. The state must be initialised again before reuse.
void md5_finish(md5_state_s* state, unsigned char digest[16]);
// The compression function over one 64-byte block.
void md5_process(md5_state_s* state, unsigned char const* block);

#endif
