// A model made of OBJ frames, each an ObjModel it owns, played back over a
// range of frames at a fixed period, forward or backward, one frame per draw.
#ifndef KELVANE_ANIMATED3DMODEL_H
#define KELVANE_ANIMATED3DMODEL_H

#include "Object3D.h"

#include <string>
#include <vector>

class ObjModel;

class Animated3DModel : public Object3D {
public:
    // One frame per file, in order, each loaded at scale (needs a current GL
    // context). At least one file is required.
    Animated3DModel(const std::vector<std::string>& files, float scale);
    ~Animated3DModel() override;
    Animated3DModel(Animated3DModel const&) = delete;
    Animated3DModel& operator=(Animated3DModel const&) = delete;

    // Does not check the range's lower bound.
    void setAnimationFrame(unsigned idFrame);
    // A range holds at least two frames; the current frame moves into it.
    void setAnimationMinAndMaxIds(unsigned idFrameMin, unsigned idFrameMax);

    // Steps the frame (at most once, when the period has run out) and draws it.
    void drawNoPos() const override;
    // The current frame's segment test.
    bool isThere3DIntersection(const BasicVector<3u, float>& from,
                               const BasicVector<3u, float>& to,
                               BasicVector<3u, float>& hit) const override;

private:
    std::vector<ObjModel*> frames;
    int minId;
    int maxId;
    mutable int nextStepTime;
    mutable int currentId;

public:
    int framePeriod; // milliseconds between steps
    bool forward;
    bool playing;
};

#endif
