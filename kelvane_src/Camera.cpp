/*
 * Keeps two forms of the camera's turn. rotateX and rotateY update the quaternion orientation,
 * which getMatrix reads, and the accumulated angles, from which updateRotationMatrix rebuilds the
 * matrix used by convertPositionInCameraCoordinates. Pitch is multiplied on the right (the
 * camera's own X axis) and yaw on the left (the world Y axis). setAngleX and setAngleY undo the
 * accumulated angle before applying the new one, while setRotation restarts from the identity
 * quaternion. The position is applied only when converting points.
 */
#include "Camera.h"

#include "ErrorsManager.h"
#include "MathManager.h"

#include <cmath>

// The identity quaternion (w = 1) and zero angles; the call makes rotationMatrix the identity
// before any use.
Camera::Camera()
    : position(0.0f, 0.0f, 0.0f), orientation{0.0f, 0.0f, 0.0f, 1.0f}, angleX(0.0f), angleY(0.0f),
      rotationMatrix()
{
    updateRotationMatrix();
}

BasicVector<3u, float> const& Camera::getPosition() const
{
    return position;
}

float Camera::getAngleX() const
{
    return angleX;
}

float Camera::getAngleY() const
{
    return angleY;
}

BasicVector<3u, float> Camera::getRotation() const
{
    return BasicVector<3u, float>(angleX, angleY, 0.0f);
}

void Camera::getMatrix(float* out) const
{
    if (out == nullptr)
        return;
    float const x = orientation.x;
    float const y = orientation.y;
    float const z = orientation.z;
    float const w = orientation.w;
    // These are the entries of a unit quaternion's rotation matrix. They stay valid up to rounding
    // because the orientation is only ever a product of unit quaternions.
    out[0] = 1.0f - 2.0f * (y * y + z * z);
    out[1] = 2.0f * (x * y - w * z);
    out[2] = 2.0f * (x * z + w * y);
    out[3] = 0.0f;
    out[4] = 2.0f * (x * y + w * z);
    out[5] = 1.0f - 2.0f * (x * x + z * z);
    out[6] = 2.0f * (y * z - w * x);
    out[7] = 0.0f;
    out[8] = 2.0f * (x * z - w * y);
    out[9] = 2.0f * (y * z + w * x);
    out[10] = 1.0f - 2.0f * (x * x + y * y);
    out[11] = 0.0f;
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
}

void Camera::setPosition(float x, float y, float z)
{
    position = BasicVector<3u, float>(x, y, z);
}

void Camera::setPosition(BasicVector<3u, float> const& parPosition)
{
    position = parPosition;
}

void Camera::move(BasicVector<3u, float> const& parOffset)
{
    position += parOffset;
}

void Camera::rotateX(float degrees)
{
    // Multiplying on the right applies the turn in the camera's current frame, so pitch turns
    // about its own X axis.
    orientation = multiply_(orientation, getRotationQuaternion_(BasicVector<3u, float>(1.0f, 0.0f, 0.0f), degrees));
    angleX += degrees;
    updateRotationMatrix();
}

void Camera::rotateY(float degrees)
{
    // Multiplying on the left applies the turn in the world frame, so yaw turns about the world Y
    // axis.
    orientation = multiply_(getRotationQuaternion_(BasicVector<3u, float>(0.0f, 1.0f, 0.0f), degrees), orientation);
    angleY += degrees;
    updateRotationMatrix();
}

void Camera::setAngleX(float degrees)
{
    // Undoing by -angleX restores the quaternion only up to rounding, which then carries into the
    // new angle.
    rotateX(-angleX);
    // Drop what rounding left of the undone angle.
    angleX = 0.0f;
    rotateX(degrees);
}

void Camera::setAngleY(float degrees)
{
    rotateY(-angleY);
    angleY = 0.0f;
    rotateY(degrees);
}

void Camera::setRotation(BasicVector<3u, float> const& rot)
{
    orientation = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    angleX = 0.0f;
    angleY = 0.0f;
    rotateX(rot.x());
    rotateY(rot.y());
    ASSERT_ALWAYS(rot.z() == 0.f);
}

BasicVector<3u, float> Camera::convertPositionInCameraCoordinates(BasicVector<3u, float> const& point) const
{
    // Translate, then rotate. m is column-major, so m[0], m[4] and m[8] form the first row applied
    // to d.
    BasicVector<3u, float> const d = point - position;
    float const* m = rotationMatrix;
    return BasicVector<3u, float>(m[0] * d.x() + m[4] * d.y() + m[8] * d.z(),
                                  m[1] * d.x() + m[5] * d.y() + m[9] * d.z(),
                                  m[2] * d.x() + m[6] * d.y() + m[10] * d.z());
}

void Camera::updateRotationMatrix()
{
    // The product of the rotation about X by -angleX and the rotation about
    // Y by -angleY, written out: the same matrix as glRotatef(-angleX, 1, 0, 0)
    // followed by glRotatef(-angleY, 0, 1, 0) on an identity.
    float const pitch = -angleX * MathManager::PI_OVER_180;
    float const yaw = -angleY * MathManager::PI_OVER_180;
    float const sx = std::sin(pitch);
    float const cx = std::cos(pitch);
    float const sy = std::sin(yaw);
    float const cy = std::cos(yaw);
    float* m = rotationMatrix;
    // Example: angleY 90 and angleX 0 give yaw -pi/2, sy -1 and cy near 0, so m[8] is -1. A world
    // point one unit along -z from the camera then lands at camera x = 1.
    m[0] = cy;
    m[1] = sx * sy;
    m[2] = -cx * sy;
    m[3] = 0.0f;
    m[4] = 0.0f;
    m[5] = cx;
    m[6] = sx;
    m[7] = 0.0f;
    m[8] = sy;
    m[9] = -sx * cy;
    m[10] = cx * cy;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

Camera::Quaternion Camera::getRotationQuaternion_(BasicVector<3u, float> const& axis, float degrees)
{
    // The axis is normalised, so any non-zero length gives the same turn.
    float const length = MathManager::accurateSqrt(axis.x() * axis.x() + axis.y() * axis.y() + axis.z() * axis.z());
    // A turn by theta uses sin and cos of theta/2: 90 degrees about Y gives (0, 0.707, 0, 0.707).
    float const halfAngle = degrees * MathManager::PI_OVER_180 * 0.5f;
    float const s = std::sin(halfAngle);
    float const c = std::cos(halfAngle);
    return Quaternion{axis.x() / length * s, axis.y() / length * s, axis.z() / length * s, c};
}

Camera::Quaternion Camera::multiply_(Quaternion const& a, Quaternion const& b)
{
    // Hamilton product a*b: when it rotates a vector, b acts first and a second.
    return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
