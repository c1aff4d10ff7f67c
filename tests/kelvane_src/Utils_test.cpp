/*
 * Checks the Utils helpers: the two clocks against the machine and against a ManualTimeSource,
 * int-to-text conversions, half-open string copies, narrow/wide conversions, random draws and the
 * Ltstr ordering. Several cases end the process with exit code 1 and a "Condition: ... Message:
 * ..." report. EXPECT_EXIT runs those cases in a child process and matches the report. The
 * ManualTimeSource test shows that, while the source exists, the clocks and sleepMs read and move
 * it instead of the machine's time.
 */
#include "Utils.h"
#include "ManualTimeSource.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// The one test on the machine's clock; its bounds hold on any loaded machine.
TEST(Utils, MachineClocksStartWithinTheirFirstSecondAndAdvance)
{
    // Each clock counts from the whole second of its first reading, so these first readings lie
    // within [0, 1000) ms and [0, 1000000) µs.
    int64_t const firstMs = Utils::getTime();
    int64_t const firstUs = Utils::getMicrosecondTime();
    EXPECT_GE(firstMs, 0);
    EXPECT_LT(firstMs, 1000);
    EXPECT_GE(firstUs, 0);
    EXPECT_LT(firstUs, 1000000);
    Utils::sleepMs(30);
    int64_t const laterMs = Utils::getTime();
    int64_t const laterUs = Utils::getMicrosecondTime();
    // sleepMs(30) must take at least 30 ms on both clocks; the 60 s ceiling only rejects a clock
    // that jumps.
    EXPECT_GE(laterMs - firstMs, 30);
    EXPECT_GE(laterUs - firstUs, 30000);
    EXPECT_LT(laterMs - firstMs, 60000);
    // Both clocks count from a whole second of the same source, so their
    // origins differ by whole seconds. Read the microsecond clock between two
    // equal millisecond readings: then it reads the same millisecond.
    int64_t before = 0, microseconds = 0, after = -1;
    // after starts at -1 so the loop runs at least once. It retries, 10000 times at most, until no
    // millisecond tick fell between the two getTime calls.
    for (int i = 0; i < 10000 && before != after; ++i) {
        before = Utils::getTime();
        microseconds = Utils::getMicrosecondTime();
        after = Utils::getTime();
    }
    ASSERT_EQ(before, after);
    // Example: before 1234 and microseconds 1234567 give 1234 - 1234 = 0; if the origins were one
    // second apart, 2234 - 1234 = 1000, still 0 modulo 1000.
    EXPECT_EQ(0, (microseconds / 1000 - before) % 1000);
}

TEST(Utils, ClocksReadTheInstalledSourceFromTheWholeSecondOfTheirFirstReading)
{
    // The origin is the whole second 7 s, so 7.25 s reads as 250 ms; 1.5 ms later the microsecond
    // clock reads 251500.
    testsupport::ManualTimeSource clock(7250000); // 7.25 s on the source's own scale
    EXPECT_EQ(250, Utils::getTime());
    clock.advanceMicroseconds(1500);
    EXPECT_EQ(251500, Utils::getMicrosecondTime());
    // With the manual source in place, sleepMs moves it forward: 251.5 ms + 40 ms = 291.5 ms, read
    // as 291 ms and 291500 µs.
    Utils::sleepMs(40);
    EXPECT_EQ(291, Utils::getTime());
    EXPECT_EQ(291500, Utils::getMicrosecondTime());
    clock.advanceMilliseconds(2000);
    EXPECT_EQ(2291, Utils::getTime());
}

TEST(Utils, ItoaSizesItsBufferForEveryInt)
{
    struct Case { int n; char const* text; } const cases[] = {
        {0, "0"}, {-5, "-5"}, {7, "7"}, {10, "10"}, {99, "99"}, {100, "100"},
        {1000000000, "1000000000"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
        {-1000000000, "-1000000000"},
    };
    for (auto const& c : cases) {
        // itoa returns an array allocated with new[], released here by unique_ptr<char[]>. The
        // cases cover each digit-count boundary and INT_MIN, whose magnitude does not fit in an
        // int.
        std::unique_ptr<char[]> text(Utils::itoa(c.n));
        EXPECT_STREQ(c.text, text.get());
    }
}

TEST(Utils, ItoaConstKeepsItsRange)
{
    // The accepted range is -99999 to 999999, matching n > -100000 && n < 1000000; 1000000 is the
    // first value outside it.
    EXPECT_STREQ("-99999", Utils::itoaConst(-99999));
    EXPECT_STREQ("999999", Utils::itoaConst(999999));
    EXPECT_EXIT(Utils::itoaConst(1000000), testing::ExitedWithCode(1),
                "Condition: n > -100000 && n < 1000000\nMessage: itoaConst problem");
}

TEST(Utils, CopyFragmentCopiesTheHalfOpenRange)
{
    // The end index is excluded: 1 to 4 copies indices 1, 2 and 3, giving "bcd"; 0 to 6 copies all
    // of "abcdef".
    std::unique_ptr<char[]> part(Utils::copyFragmentOfStringIntoNewString("abcdef", 1, 4));
    EXPECT_STREQ("bcd", part.get());
    std::unique_ptr<char[]> whole(Utils::copyFragmentOfStringIntoNewString("abcdef", 0, 6));
    EXPECT_STREQ("abcdef", whole.get());
}

TEST(Utils, CopyFragmentRefusesEmptyReversedAndOutsideRanges)
{
    // Equal bounds count as an empty range and are refused. A negative beginning, or an end past
    // the string's length (9 > 3), gets the "range outside the string" report.
    EXPECT_EXIT(Utils::copyFragmentOfStringIntoNewString("abcdef", 3, 3),
                testing::ExitedWithCode(1),
                "Condition: beginning < end\nMessage: copyFragmentOfStringIntoNewString: end <= "
                "beginning");
    EXPECT_EXIT(Utils::copyFragmentOfStringIntoNewString("abcdef", -1, 3),
                testing::ExitedWithCode(1), "range outside the string");
    EXPECT_EXIT(Utils::copyFragmentOfStringIntoNewString("abc", 1, 9),
                testing::ExitedWithCode(1), "range outside the string");
}

TEST(Utils, WideConversions)
{
    EXPECT_EQ("Ab", Utils::wstringToString(std::wstring(L"\x141" L"b"))); // 0x141 keeps 0x41
    std::wstring const wide = Utils::stringToWstring(std::string("a\xe9"));
    ASSERT_EQ(2u, wide.size());
    EXPECT_EQ(L'a', wide[0]);
    EXPECT_EQ(-23, static_cast<int>(wide[1])); // the byte 0xe9 as a signed char
    // The result is a new[] wchar_t array ending in a null, as wcscmp needs.
    std::unique_ptr<wchar_t[]> ptr(Utils::stringToWCharPtr("hi"));
    EXPECT_EQ(0, std::wcscmp(L"hi", ptr.get()));
}

TEST(Utils, RandomDrawsInRangeAndLtstrIsByteOrder)
{
    for (int i = 0; i < 100; ++i) {
        int const r = Utils::random(7);
        EXPECT_TRUE(r >= 0 && r < 7);
    }
    Utils::Ltstr less;
    // The comparison goes by byte value: 'B' (0x42) sorts before 'a' (0x61), and a prefix sorts
    // before any longer string that starts with it.
    EXPECT_TRUE(less("B", "a"));
    EXPECT_FALSE(less("a", "B"));
    EXPECT_TRUE(less(std::string("a"), std::string("ab")));
}

}
