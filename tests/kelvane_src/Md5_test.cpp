/*
 * Checks the md5_init, md5_append, md5_finish sequence three ways: against the RFC 1321 test
 * vectors, with lengths of zero or less mixed in, and against /usr/bin/md5sum on random data fed
 * in random pieces, including a buffer just past 2^29 bytes. Every digest goes through
 * digestInPieces, so data split across appends is exercised alongside the whole-buffer case.
 */
#include "Md5.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Set for AddressSanitizer builds under GCC or Clang; it only decides whether the 512 MiB test is
// skipped.
#define SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED_BUILD 1
#endif
#endif

namespace {

std::string hexOf(unsigned char const digest[16])
{
    // Two lowercase hex digits per byte, plus the terminating NUL that the last snprintf writes at
    // index 32.
    char hex[33];
    for (int i = 0; i < 16; i++)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

// Digest of data fed to md5_append in pieces of the given lengths, which
// must add up to data's size.
std::string digestInPieces(std::string const& data, std::vector<int> const& pieces)
{
    md5_state_s state;
    md5_init(&state);
    size_t offset = 0;
    for (int length : pieces) {
        md5_append(&state, data.data() + offset, length);
        // A negative length must not move the offset back, so only positive lengths advance it.
        if (length > 0)
            offset += static_cast<size_t>(length);
    }
    unsigned char digest[16];
    md5_finish(&state, digest);
    return hexOf(digest);
}

std::string digestOf(std::string const& data)
{
    return digestInPieces(data, {static_cast<int>(data.size())});
}

// "hex  name" lines of md5sum run over the given files.
std::map<std::string, std::string> md5sumOf(std::vector<std::string> const& files,
                                            std::string const& folder)
{
    // -- keeps md5sum from reading any name as an option.
    std::vector<std::string> argv = {"/usr/bin/md5sum", "--"};
    argv.insert(argv.end(), files.begin(), files.end());
    testsupport::ProcessResult const result = testsupport::runProcess(argv, folder, 120);
    EXPECT_EQ(0, result.exitCode) << result.err;
    std::map<std::string, std::string> digests;
    size_t start = 0;
    for (size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string const line = result.out.substr(start, end - start);
        // Each md5sum line is 32 hex digits, two separator characters and the name, so the name
        // starts at 34; shorter lines are skipped.
        if (line.size() > 34)
            digests[line.substr(34)] = line.substr(0, 32);
    }
    return digests;
}

TEST(Md5, Rfc1321TestSuite)
{
    struct Case {
        char const* message;
        char const* digest;
    } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.digest, digestOf(c.message)) << '"' << c.message << '"';
}

TEST(Md5, LengthsOfZeroOrLessAppendNothing)
{
    std::string const text = "message digest";
    // The positive pieces 3, 5 and 6 add up to the 14 bytes of the text; 0, -1 and INT_MIN sit
    // between them.
    EXPECT_EQ("f96b697d7cb7938d525a2f31aaf161d0",
              digestInPieces(text, {0, 3, -1, 0, 5, -2147483647 - 1, 6, 0}));
}

// Random inputs of random lengths (both sides of the block and padding
// boundaries, and a few blocks longer), appended in random pieces, against
// the system's md5sum over the same bytes written to files.
TEST(Md5, AgreesWithMd5sumOnRandomInputsInRandomPieces)
{
    testsupport::TempDir dir;
    // A fixed seed makes a failing input reproducible; it is printed with each failure.
    unsigned const seed = 20261217u;
    std::mt19937 random(seed);
    int const count = 3000;
    std::vector<std::string> inputs;
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
        // Every tenth input runs up to 4999 bytes and the rest stay under 200. Lengths therefore
        // fall on both sides of the 64-byte block and of the 55-byte mark past which padding
        // spills into another block.
        size_t const length = i % 10 == 9 ? random() % 5000 : random() % 200;
        std::string data(length, '\0');
        for (char& byte : data)
            byte = static_cast<char>(random() & 0xff);
        char name[16];
        std::snprintf(name, sizeof name, "in%04d", i);
        testsupport::writeFile(name, data);
        inputs.push_back(data);
        names.push_back(name);
    }
    std::map<std::string, std::string> const expected = md5sumOf(names, dir.path());
    ASSERT_EQ(static_cast<size_t>(count), expected.size());

    for (int i = 0; i < count; i++) {
        std::string const& data = inputs[static_cast<size_t>(i)];
        std::vector<int> pieces;
        int left = static_cast<int>(data.size());
        while (left > 0) {
            // Mostly short pieces, so that block fills and partial blocks mix.
            int const piece = static_cast<int>(random() % (random() % 4 == 0 ? left + 1 : 70));
            // A piece may be 0, which appends nothing and leaves left unchanged; a piece longer
            // than what is left is cut down to it.
            int const taken = piece < left ? piece : left;
            pieces.push_back(taken);
            left -= taken;
        }
        ASSERT_EQ(expected.at(names[static_cast<size_t>(i)]), digestInPieces(data, pieces))
            << "input " << i << " of " << data.size() << " bytes, seed " << seed;
    }
}

// Past 2^29 bytes the bit count no longer fits its low word. One append of
// that size and the same bytes in pieces must both match md5sum.
TEST(Md5, BitCountCarriesPastTwoToTheTwentyNineBytes)
{
#if defined(SANITIZED_BUILD)
    GTEST_SKIP() << "needs a 512 MiB buffer: left out of the sanitizer build";
#else
    size_t const size = (size_t(1) << 29) + 1000;
    std::string const pattern = "abcdefghi\n"; // what `yes abcdefghi` prints
    std::string data(size, '\0');
    for (size_t i = 0; i < size; i++)
        data[i] = pattern[i % pattern.size()];

    // md5sum reads the same repeating pattern from yes through head, so the expected digest needs
    // no 512 MiB file on disk.
    testsupport::ProcessResult const result = testsupport::runProcess(
        {"/bin/sh", "-c", "/usr/bin/yes abcdefghi | /usr/bin/head -c " + std::to_string(size) +
                              " | /usr/bin/md5sum"},
        "", 120);
    ASSERT_EQ(0, result.exitCode) << result.err;
    ASSERT_LE(32u, result.out.size());
    std::string const expected = result.out.substr(0, 32);

    EXPECT_EQ(expected, digestOf(data));
    std::vector<int> pieces;
    // (2^20 + 7) mod 64 is 7, so piece ends fall inside blocks; 511 full pieces leave 1045999
    // bytes for the last one.
    int const piece = (1 << 20) + 7;
    for (size_t left = size; left > 0;) {
        int const taken = left < size_t(piece) ? static_cast<int>(left) : piece;
        pieces.push_back(taken);
        left -= static_cast<size_t>(taken);
    }
    EXPECT_EQ(expected, digestInPieces(data, pieces));
#endif
}

}
