// The Windows bodies of the message box, the fatal report and the clocks,
// run under the real Windows API (or wine).
#include "ErrorsManager.h"
#include "ManualTimeSource.h"
#include "ProblemBoxReport.h"
#include "TimeSource.h"
#include "Utils.h"
#include "WindowsTime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// Checks the Windows message box, error printing, fatal report and clocks by swapping the box
// function for recordBox, which appends each caption and text to shownBoxes, or for printBox
// inside a death test. The fixture empties shownBoxes before each test and sets the box function
// back to null afterwards, so a recorder never leaks into a later test. The clock tests first
// reset the origins or install a manual source, since each reading depends on which source is
// active.
struct ShownBox {
    std::string title;
    std::string text;
};
std::vector<ShownBox> shownBoxes;

void recordBox(wchar_t const* title, wchar_t const* text)
{
    // Narrowed so the tests can compare against plain string literals.
    shownBoxes.push_back({Utils::wstringToString(title), Utils::wstringToString(text)});
}

class WindowsPlatform : public ::testing::Test {
protected:
    WindowsPlatform() { shownBoxes.clear(); }
    ~WindowsPlatform() override { Utils::setMessageBoxFunction(nullptr); }
};

TEST_F(WindowsPlatform, PrintErrorShowsTheTextInAProblemBoxThenWritesIt)
{
    Utils::setMessageBoxFunction(recordBox);
    testing::internal::CaptureStderr();
    Errors::printError("extension not available");
    EXPECT_EQ("ERROR : extension not available\n", testing::internal::GetCapturedStderr());
    ASSERT_EQ(1u, shownBoxes.size());
    EXPECT_EQ("Problem", shownBoxes[0].title);
    EXPECT_EQ("extension not available", shownBoxes[0].text);
}

TEST_F(WindowsPlatform, FatalReportShowsTheSameTextItWritesAndExitsWithOne)
{
    // The box and the report happen in a death test's child because ASSERT_ALWAYS ends the
    // process; printBox puts the box text on the same standard error the matcher reads.
    EXPECT_EXIT(
        {
            Utils::setMessageBoxFunction(problembox::printBox);
            ASSERT_ALWAYS(1 == 2);
        },
        ::testing::ExitedWithCode(1),
        ::testing::Truly([](std::string const& err) { return problembox::reportMatchesBox(err, "1 == 2"); }));
}

TEST_F(WindowsPlatform, MessageBoxConvertsBothTexts)
{
    Utils::setMessageBoxFunction(recordBox);
    Utils::messageBox("Title", "Body text");
    ASSERT_EQ(1u, shownBoxes.size());
    EXPECT_EQ("Title", shownBoxes[0].title);
    EXPECT_EQ("Body text", shownBoxes[0].text);
}

TEST(WindowsClocks, MillisecondClockStartsNearZeroWhileTheCounterDoesNot)
{
    TimeSource::install(nullptr); // restarts the origins
    int64_t const firstMs = Utils::getTime();
    EXPECT_GE(firstMs, 0);
    EXPECT_LT(firstMs, 1000);
    // No origin: the reading is the performance counter itself.
    int64_t const counter = WindowsTime::readPerformanceCounterMicroseconds();
    // Read after the counter, so it can only be equal or later, and the two readings should be
    // under a second apart.
    int64_t const reading = Utils::getMicrosecondTime();
    EXPECT_GE(reading, counter);
    EXPECT_LT(reading - counter, 1000000);

    Utils::sleepMs(10);
    // Allows 1 ms of slack below the requested 10 ms.
    EXPECT_GE(Utils::getMicrosecondTime() - reading, 9000);
}

TEST(WindowsClocks, TimeOfDayIsTheCalendarTime)
{
    WindowsTime::TimeOfDay now = {0, -1};
    EXPECT_EQ(0, WindowsTime::getTimeOfDay(&now));
    EXPECT_NEAR(static_cast<double>(std::time(nullptr)), static_cast<double>(now.seconds), 2.0);
    EXPECT_GE(now.microseconds, 0);
    EXPECT_LT(now.microseconds, 1000000);
    // A null output still returns 0.
    EXPECT_EQ(0, WindowsTime::getTimeOfDay(nullptr));
}

TEST(WindowsClocks, AnInstalledSourceDrivesBothClocks)
{
    testsupport::ManualTimeSource clock(7250000);
    // With the source at 7250000 µs the millisecond clock reads 250, not 7250, while the
    // microsecond clock gives the source's value unchanged.
    EXPECT_EQ(250, Utils::getTime());
    EXPECT_EQ(7250000, Utils::getMicrosecondTime());
    Utils::sleepMs(40);
    // Sleeping 40 ms moves both readings by exactly 40 ms, so sleepMs advances the installed
    // source rather than the wall clock.
    EXPECT_EQ(290, Utils::getTime());
    EXPECT_EQ(7290000, Utils::getMicrosecondTime());
}

}
