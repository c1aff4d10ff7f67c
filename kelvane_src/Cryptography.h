// Text digests as printable strings; the digest itself is computed by Md5.
#ifndef KELVANE_CRYPTOGRAPHY_H
#define KELVANE_CRYPTOGRAPHY_H

class Cryptography {
public:
    // New array owned by the caller (delete[]): the MD5 digest of the text's
    // bytes as 32 lowercase hexadecimal digits, or an empty string for an
    // empty text.
    static char* md5(char const* text);
};

#endif
