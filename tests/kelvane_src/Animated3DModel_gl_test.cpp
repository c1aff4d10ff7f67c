/*
 * Tests how Animated3DModel steps its frames against a manual clock. writeFrames gives each frame
 * a triangle at its own x, so currentFrame can tell the current frame by which vertical segment
 * hits the model. framesAfterDraws moves the clock just past one period before each draw. The
 * fixture opens the device and discards the loader's messages while the model is made and deleted.
 * Time alone never changes the frame: a draw steps it by one, wrapping within the range given to
 * setAnimationMinAndMaxIds. Bad ranges and frames end the process with exit code 1.
 */
#include "Animated3DModel.h"
#include "GLTestSupport.h"
#include "ManualTimeSource.h"
#include "ObjModel.h"
#include "TestSupport.h"
#include "Utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frames are indexed 0 to 4, so the death tests use 5 as the first maximum past the end.
int const FRAMES = 5;

// Frame k is a horizontal triangle around (10000 k, 0, 0), large enough to
// survive the frames' collision weld, so the segment test tells which frame
// is current.
std::vector<std::string> writeFrames()
{
    std::vector<std::string> files;
    for (int k = 0; k < FRAMES; ++k) {
        // For example, frame 2's triangle spans x = 17000 to 23000, so it never overlaps frame 3's
        // triangle, which starts at 27000.
        int const x = 10000 * k;
        std::string const name = "frame" + std::to_string(k) + ".obj";
        testsupport::writeFile(name, "v " + std::to_string(x - 3000) + " 0 -3000\nv " +
                                         std::to_string(x) + " 0 3000\nv " +
                                         std::to_string(x + 3000) + " 0 -3000\nf 1 2 3\n");
        files.push_back(name);
    }
    return files;
}

int currentFrame(Animated3DModel const& model)
{
    // A result of -1 means no frame answered, and a second answer fails the expectation.
    int found = -1;
    for (int k = 0; k < FRAMES; ++k) {
        Float3 hit;
        float const x = 10000.0f * k;
        // A segment from y = 5 to y = -5 at the frame's centre x crosses only that frame's
        // triangle, which lies in y = 0.
        if (model.isThere3DIntersection(Float3(x, 5, 0), Float3(x, -5, 0), hit)) {
            EXPECT_EQ(-1, found) << "two frames answer";
            found = k;
        }
    }
    return found;
}

// Draws once a frame period apart, steps times, and returns the frame seen
// after each draw.
std::vector<int> framesAfterDraws(Animated3DModel const& model, testsupport::ManualTimeSource& clock, int steps)
{
    std::vector<int> seen;
    for (int i = 0; i < steps; ++i) {
        // One millisecond past the period puts each draw strictly after the next step time.
        // Exactly one period would hold the frame.
        clock.advanceMilliseconds(model.framePeriod + 1);
        model.drawNoPos();
        seen.push_back(currentFrame(model));
    }
    return seen;
}

class Animated3DModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::openTestDevice();
        // The capture discards what the loader prints while it reads the frames.
        testing::internal::CaptureStdout();
        model = new Animated3DModel(writeFrames(), 1.0f);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        delete model;
        testing::internal::GetCapturedStdout();
    }
    // As fixture members, the folder and the clock exist before SetUp runs and are destroyed only
    // after TearDown deletes the model.
    testsupport::TempDir dir;
    testsupport::ManualTimeSource clock;
    Animated3DModel* model = nullptr;
};

TEST_F(Animated3DModelTest, StartsPlayingBackwardAndStepsAtTheFirstDrawAfterClockZero)
{
    EXPECT_EQ(500, model->framePeriod);
    EXPECT_FALSE(model->forward);
    EXPECT_TRUE(model->playing);
    EXPECT_EQ(0, currentFrame(*model));
    model->drawNoPos();  // the clock reads 0, not past the first step time
    EXPECT_EQ(0, currentFrame(*model));
    // The first step comes once the clock is past 0. Stepping backward from frame 0 wraps to
    // FRAMES - 1.
    clock.advanceMilliseconds(1);
    model->drawNoPos();
    EXPECT_EQ(FRAMES - 1, currentFrame(*model));
}

TEST_F(Animated3DModelTest, FrameIsHeldForItsPeriodFromTheLastStep)
{
    model->framePeriod = 100;
    // The range 0 to 2 with a 100 ms period makes the timing in the table easy to follow.
    model->setAnimationMinAndMaxIds(0, 2);
    model->forward = true;
    struct Step {
        int advanceBefore;  // milliseconds
        int frame;          // after the draw
    } const steps[] = {
        {1, 1},      // clock 1: first step; the next one comes after 101
        {100, 1},    // 101: held for the whole period
        {1, 2},      // 102
        {0, 2},      // a second draw at the same time does not step
        {100, 2},    // 202
        {1000, 0},   // 1202: a late draw steps once (wrapping) and restarts the period
        {0, 0},
        {100, 0},    // 1302
        {1, 1},      // 1303
    };
    // Each row advances the clock, draws once and then checks the frame. The trailing comments
    // give the clock time after the advance.
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        clock.advanceMilliseconds(steps[i].advanceBefore);
        model->drawNoPos();
        EXPECT_EQ(steps[i].frame, currentFrame(*model)) << "draw " << i << " at " << Utils::getTime() << " ms";
    }
}

TEST_F(Animated3DModelTest, FrameOrderForwardAndBackwardWithinTheRange)
{
    model->framePeriod = 100;
    model->setAnimationMinAndMaxIds(0, 2);
    model->forward = true;
    // Stepping forward from 0 within 0 to 2 gives 1 and 2, then wraps to 0.
    EXPECT_EQ((std::vector<int>{1, 2, 0, 1, 2, 0}), framesAfterDraws(*model, clock, 6));

    model->forward = false;
    // Stepping backward from 0 wraps to 2, then goes on to 1, 0, 2 and 1.
    EXPECT_EQ((std::vector<int>{2, 1, 0, 2, 1}), framesAfterDraws(*model, clock, 5));
}

TEST_F(Animated3DModelTest, FramesOutsideTheRangeAreLeftByStepping)
{
    // The model is stopped so that no draw steps it while frame 4 is set, the range becomes 1 to 4
    // and frame 0, below the range, is set.
    model->playing = false;
    model->setAnimationFrame(4);
    model->setAnimationMinAndMaxIds(1, 4);
    model->setAnimationFrame(0);
    model->playing = true;
    model->forward = true;
    // Stepping forward from frame 0, below the range, enters the range at 1.
    EXPECT_EQ((std::vector<int>{1, 2}), framesAfterDraws(*model, clock, 2));
    model->setAnimationFrame(0);
    model->forward = false;
    // Stepping backward from 0 wraps to the top of the range, 4.
    EXPECT_EQ((std::vector<int>{4, 3}), framesAfterDraws(*model, clock, 2));
}

TEST_F(Animated3DModelTest, StoppedOrUndrawnModelsKeepTheirFrame)
{
    model->setAnimationFrame(2);
    // Five seconds pass with no draw, and the frame stays.
    clock.advanceMilliseconds(5000);
    EXPECT_EQ(2, currentFrame(*model));

    model->playing = false;
    // Once playing is false, draws five seconds apart still keep frame 2.
    for (int i = 0; i < 3; ++i) {
        model->drawNoPos();
        clock.advanceMilliseconds(5000);
    }
    EXPECT_EQ(2, currentFrame(*model));
    // setAnimationFrame takes effect even while the model is stopped.
    model->setAnimationFrame(4);
    model->drawNoPos();
    EXPECT_EQ(4, currentFrame(*model));
}

TEST_F(Animated3DModelTest, RangeChangesMoveTheCurrentFrameIntoTheRange)
{
    model->setAnimationFrame(1);
    // Frame 1 lies below the new range of 3 to 4 and is moved to 3. Widening the range afterward
    // leaves it at 3.
    model->setAnimationMinAndMaxIds(3, 4);
    EXPECT_EQ(3, currentFrame(*model));
    model->setAnimationMinAndMaxIds(0, 4);
    EXPECT_EQ(3, currentFrame(*model));
}

// Death tests fork: the device and the model are made in the child.
void misuse(unsigned first, unsigned second, bool range)
{
    testsupport::openTestDevice();
    Animated3DModel model(writeFrames(), 1.0f);
    // The range flag picks what gets misused: either the range itself, or a frame set above the
    // range 0 to 2.
    if (range) {
        model.setAnimationMinAndMaxIds(first, second);
    } else {
        model.setAnimationMinAndMaxIds(0, 2);
        model.setAnimationFrame(first);
    }
}

TEST(Animated3DModel, BadFramesAndRangesAreFatal)
{
    testsupport::TempDir dir;
    // The pair (2, 2) is refused because the minimum must be strictly below the maximum.
    EXPECT_EXIT(misuse(2, 2, true), testing::ExitedWithCode(1),
                "Condition: idFrameMin < idFrameMax && idFrameMin >= 0\n");
    // A caller's -1 arrives as the largest frame number: below it, but too large.
    EXPECT_EXIT(misuse(0, static_cast<unsigned>(-1), true), testing::ExitedWithCode(1),
                "Condition: idFrameMax < frames.size\\(\\)\n");
    // A maximum of 5 equals the frame count, one past the last frame.
    EXPECT_EXIT(misuse(0, 5, true), testing::ExitedWithCode(1),
                "Condition: idFrameMax < frames.size\\(\\)\n");
    // Frame 3 lies above the maximum of 2.
    EXPECT_EXIT(misuse(3, 0, false), testing::ExitedWithCode(1), "Condition: idFrame <= maxId\n");
}

TEST(Animated3DModel, NoFramesIsRefused)
{
    testsupport::TempDir dir;
    EXPECT_EXIT(Animated3DModel(std::vector<std::string>(), 1.0f), testing::ExitedWithCode(1),
                "Condition: files.size\\(\\) >= 1\n");
}

TEST(Animated3DModel, ModelsOfTheSameFilesShareTheirEntries)
{
    testsupport::TempDir dir;
    testsupport::openTestDevice();
    std::vector<std::string> const files = writeFrames();
    testing::internal::CaptureStdout();
    Animated3DModel* const first = new Animated3DModel(files, 0.3f);
    // This is the library size after the first model. A second model of the same files must add no
    // entry.
    size_t const entries = objModelLibrary.size();
    Animated3DModel* const second = new Animated3DModel(files, 0.3f);
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(entries, objModelLibrary.size());
    EXPECT_NE(std::string::npos, out.find("Getting model 'frame4.obj'\n"));

    testing::internal::CaptureStdout();
    delete first;
    EXPECT_EQ("Ungetting model 'frame0.obj'\nUngetting model 'frame1.obj'\n"
              "Ungetting model 'frame2.obj'\nUngetting model 'frame3.obj'\n"
              "Ungetting model 'frame4.obj'\n",
              testing::internal::GetCapturedStdout());
    // The test takes the five frames to be the last FRAMES entries, each left with one use after
    // the first model is deleted.
    for (size_t i = entries - FRAMES; i < entries; ++i)
        EXPECT_EQ(1, objModelLibrary[i].nbUses);
    testing::internal::CaptureStdout();
    delete second;
    testing::internal::GetCapturedStdout();
    // Once the last user is gone, each of these entries has its filename emptied.
    for (size_t i = entries - FRAMES; i < entries; ++i)
        EXPECT_EQ("", objModelLibrary[i].filename);
}

}
