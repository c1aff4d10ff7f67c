/*
 * Plays a sequence of OBJ frames. The constructor loads one ObjModel per file and owns them until
 * destruction, with the playable range first spanning every frame. drawNoPos advances currentId by
 * one step once the period has run out and playback is on, wraps it within minId..maxId, then
 * draws that frame. Intersection tests use whatever frame the last draw chose. Because the step
 * happens inside a const draw, the step time and current frame are mutable.
 */
#include "Animated3DModel.h"

#include "ErrorsManager.h"
#include "ObjModel.h"
#include "Utils.h"

// Starts at frame 0, playing backward (forward is false) with a 500 ms period. A nextStepTime of 0
// makes the first draw step at once: with three frames, once the clock passes 0 it goes 0 to -1,
// which wraps to frame 2.
Animated3DModel::Animated3DModel(const std::vector<std::string>& files, float scale)
    : minId(0), maxId(0), nextStepTime(0), currentId(0), framePeriod(500), forward(false),
      playing(true)
{
    ASSERT_ALWAYS(files.size() >= 1);
    for (std::string const& name : files)
        frames.push_back(new ObjModel(name, scale, 0, 1000));
    // With a single file, minId and maxId are both 0, so every step lands back on frame 0.
    maxId = static_cast<int>(frames.size()) - 1;
}

Animated3DModel::~Animated3DModel()
{
    for (ObjModel* frame : frames)
        delete frame;
}

void Animated3DModel::setAnimationFrame(unsigned idFrame)
{
    // maxId is never negative, so comparing it as unsigned is exact.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
    ASSERT_ALWAYS(idFrame <= maxId);
#pragma GCC diagnostic pop
    currentId = static_cast<int>(idFrame);
}

void Animated3DModel::setAnimationMinAndMaxIds(unsigned idFrameMin, unsigned idFrameMax)
{
    // The frame numbers are unsigned: the second half of the condition always
    // holds, and a caller's negative number fails as a too large one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtype-limits"
    ASSERT_ALWAYS(idFrameMin < idFrameMax && idFrameMin >= 0);
#pragma GCC diagnostic pop
    ASSERT_ALWAYS(idFrameMax < frames.size());
    minId = static_cast<int>(idFrameMin);
    maxId = static_cast<int>(idFrameMax);
    // A current frame outside the new range jumps to its start: frame 7 with range 2..5 becomes 2.
    if (currentId < minId || currentId > maxId)
        currentId = minId;
}

void Animated3DModel::drawNoPos() const
{
    int const now = static_cast<int>(Utils::getTime());
    if (now > nextStepTime && playing) {
        // The next step is timed from now, not from the missed deadline, so a late draw delays
        // later steps instead of catching up.
        nextStepTime = static_cast<int>(Utils::getTime()) + framePeriod;
        if (forward) {
            currentId++;
            if (currentId > maxId)
                currentId = minId;
        } else {
            currentId--;
            // Backward wrap: with range 2..5, stepping below 2 lands on 5.
            if (currentId < minId)
                currentId = maxId;
        }
    }
    frames[static_cast<size_t>(currentId)]->drawNoPos();
}

bool Animated3DModel::isThere3DIntersection(const BasicVector<3u, float>& from,
                                            const BasicVector<3u, float>& to,
                                            BasicVector<3u, float>& hit) const
{
    return frames[static_cast<size_t>(currentId)]->isThere3DIntersection(from, to, hit);
}
