// The single viewpoint of the 3D scene: a position and an orientation kept
// both as a quaternion and as accumulated pitch (angleX, about the camera's
// own X axis) and yaw (angleY, about the world Y axis), in degrees, plus the
// world-to-camera rotation derived from them. The camera never rolls.
// Pure arithmetic: it needs no GL context.
#ifndef KELVANE_CAMERA_H
#define KELVANE_CAMERA_H

#include "BasicVector.h"

class Camera {
public:
    Camera();
    Camera(Camera const&) = delete;
    Camera& operator=(Camera const&) = delete;

    BasicVector<3u, float> const& getPosition() const;
    float getAngleX() const;
    float getAngleY() const;
    // (angleX, angleY, 0).
    BasicVector<3u, float> getRotation() const;
    // Writes the 16-float column-major view rotation (the inverse of the
    // orientation, no translation); does nothing when out is null.
    void getMatrix(float* out) const;

    void setPosition(float x, float y, float z);
    void setPosition(BasicVector<3u, float> const& parPosition);
    void move(BasicVector<3u, float> const& parOffset);

    // Relative turns. Yaw turns about the world Y axis, pitch about the
    // camera's own X axis, so the result does not depend on their order.
    // Angles accumulate and are never wrapped.
    void rotateX(float degrees);
    void rotateY(float degrees);
    void setAngleX(float degrees);
    void setAngleY(float degrees);
    // Pitch and yaw from rot's x and y; rot's z must be 0 (the camera never
    // rolls), anything else ends the program.
    void setRotation(BasicVector<3u, float> const& rot);

    // World point to camera space, where the camera looks toward -z.
    BasicVector<3u, float> convertPositionInCameraCoordinates(BasicVector<3u, float> const& point) const;

    // Recomputes rotationMatrix from the angles; every change of the angles
    // calls it.
    void updateRotationMatrix();

private:
    struct Quaternion {
        float x, y, z, w;
    };
    static Quaternion getRotationQuaternion_(BasicVector<3u, float> const& axis, float degrees);
    static Quaternion multiply_(Quaternion const& a, Quaternion const& b);

    BasicVector<3u, float> position;
    Quaternion orientation;
    float angleX;
    float angleY;
    // Rx(-angleX) times Ry(-angleY), column-major.
    float rotationMatrix[16];
};

#endif
