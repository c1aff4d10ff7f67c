/*
 * Turns a text into its MD5 digest as printable hex: the bytes are fed to the Md5 routines in
 * slices, then the 16 digest bytes are written out two digits each.
 */
#include "Cryptography.h"

#include "Md5.h"

#include <cstdio>
#include <cstring>

char* Cryptography::md5(char const* text)
{
    size_t const length = std::strlen(text);
    // An empty text gets an empty string, not the digest of zero bytes.
    if (length == 0) {
        char* const empty = new char[1];
        empty[0] = '\0';
        return empty;
    }
    md5_state_s state;
    md5_init(&state);
    // md5_append takes an int length: feed longer texts in slices.
    size_t const slice = 1u << 30;
    for (size_t done = 0; done < length; done += slice) {
        size_t const count = length - done < slice ? length - done : slice;
        md5_append(&state, text + done, static_cast<int>(count));
    }
    unsigned char digest[16];
    md5_finish(&state, digest);

    // 32 hex digits plus the terminator that the last snprintf writes.
    char* const hex = new char[33];
    for (int i = 0; i < 16; i++)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}
