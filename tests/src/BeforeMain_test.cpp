/*
 * Tests the argument helpers that run before main. Narrowing keeps only the low byte of each wide
 * code unit. On Windows, arguments come from the process command line, split as the system splits
 * it, and argv is ignored. Elsewhere, argv is copied as given.
 */
#include "BeforeMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TEST(BeforeMain, WideArgumentsAreNarrowedToTheLowByteOfEachUnit)
{
    std::vector<std::wstring> const wide = {L"game.exe", L"caf\u00e9", L"\u263a\u0141x", L""};
    // U+00E9 keeps 0xE9, U+263A keeps 0x3A and U+0141 keeps 0x41; an empty argument stays empty.
    EXPECT_EQ((Strings{"game.exe", "caf\xe9", "\x3a\x41x", ""}), BeforeMain::narrowArguments(wide));
}

#ifdef _WIN32
TEST(BeforeMain, CommandLineIsSplitAsTheSystemSplitsIt)
{
    struct Case { wchar_t const* commandLine; Strings arguments; } const cases[] = {
        {L"C:\\game\\Application.exe \"two words\" plain", {"C:\\game\\Application.exe", "two words", "plain"}},
        {L"\"C:\\Program Files\\game.exe\" a\\\"b \"\u0416x\"", {"C:\\Program Files\\game.exe", "a\"b", "\x16x"}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.arguments, BeforeMain::getArgumentsFromCommandLine(c.commandLine));
}

TEST(BeforeMain, ArgvIsIgnoredForTheProcessCommandLine)
{
    char programName[] = "not-this-program";
    char* argv[] = {programName, nullptr};
    Strings const arguments = BeforeMain::getArgumentsFromArgv(1, argv);
    ASSERT_FALSE(arguments.empty());
    // The first argument is this test program's own path, not the name passed in argv.
    EXPECT_NE(std::string::npos, arguments[0].find("BeforeMain_test")) << arguments[0];
}
#else
TEST(BeforeMain, ArgvIsCopiedInOrderWithNothingDropped)
{
    char a0[] = "./Application", a1[] = "one", a2[] = "two words", a3[] = "";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    EXPECT_EQ((Strings{"./Application", "one", "two words", ""}),
              BeforeMain::getArgumentsFromArgv(4, argv));
    // A count of zero gives no arguments, even though argv still holds entries.
    EXPECT_TRUE(BeforeMain::getArgumentsFromArgv(0, argv).empty());
}
#endif

}
