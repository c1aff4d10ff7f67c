#include "Animated3DModel.h"

#include "ErrorsManager.h"
#include "ObjModel.h"
#include "Utils.h"

Animated3DModel::Animated3DModel(const std::vector<std::string>& files, float scale)
    : minId(0), maxId(0), nextStepTime(0), currentId(0), framePeriod(500), forward(false),
      playing(true)
{
    ASSERT_ALWAYS(files.size() >= 1);
    for (std::string const& name : files)
        frames.push_back(new ObjModel(name, scale, 0, 1000));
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

void Animated3DModel::setAnimationMinAndMaxIds(unsigned parIdFrameMin, unsigned parIdFrameMax)
{
    // As ints, a value too large for a frame number turns negative and fails.
    int const idFrameMin = static_cast<int>(parIdFrameMin);
    int const idFrameMax = static_cast<int>(parIdFrameMax);
    ASSERT_ALWAYS(idFrameMin < idFrameMax && idFrameMin >= 0);
    // Both bounds are non-negative here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
    ASSERT_ALWAYS(idFrameMax < frames.size());
#pragma GCC diagnostic pop
    minId = idFrameMin;
    maxId = idFrameMax;
    if (currentId < minId || currentId > maxId)
        currentId = idFrameMin;
}

void Animated3DModel::drawNoPos() const
{
    int const now = static_cast<int>(Utils::getTime());
    if (now > nextStepTime && playing) {
        nextStepTime = static_cast<int>(Utils::getTime()) + framePeriod;
        if (forward) {
            currentId++;
            if (currentId > maxId)
                currentId = minId;
        } else {
            currentId--;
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
