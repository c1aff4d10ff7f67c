#include "Cryptography.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string md5Text(char const* text)
{
    char* const hex = Cryptography::md5(text);
    std::string const result = hex;
    delete[] hex;
    return result;
}

TEST(Cryptography, Md5IsLowercaseHexOfTheDigest)
{
    // Digest bytes of 0x80 and above ("900150983cd2...") must print as two
    // digits each.
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5Text("abc"));
    EXPECT_EQ("57edf4a22be3c955ac49da2e2107b67a",
              md5Text("12345678901234567890123456789012345678901234567890123456789012345678901234567890"));
    // The text ends at its first NUL.
    EXPECT_EQ("0cc175b9c0f1b6a831c399e269772661", md5Text("a\0bc"));
}

TEST(Cryptography, Md5OfAnEmptyTextIsAnEmptyString)
{
    EXPECT_EQ("", md5Text(""));
}

}
