/*
 * A sprite keeps an integer position plus a fractional remainder in [0, 1). Its AdvancedBox is
 * rebuilt from position, drawn size, hot spot, angle and shear just before it is drawn or read,
 * unless setAdvancedBox has frozen it. Each draw goes through the device's 2D or 3D scene, and
 * then manageAnimation moves to the next frame once the period has passed, wrapping inside the
 * inclusive frame range.
 */
#include "Sprite.h"

#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "Image.h"
#include "Scene2D.h"
#include "Scene3D.h"
#include "Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Moves the whole part of fraction into whole, leaving fraction in [0, 1).
// A move that would take whole out of the int range (an infinite or huge
// fraction) is not carried, so the caller's range check reports it.
void carryWholePixels(int& whole, float& fraction)
{
    // Written negated so that NaN also returns here unchanged; the caller's assertion then rejects
    // it.
    if (!(fraction < 0.0f || fraction >= 1.0f))
        return;
    // Example: whole 10, fraction 2.75 gives n = 2, whole 12 and fraction 0.75; fraction -0.25
    // gives n = -1, whole 9 and fraction 0.75.
    float const n = std::floor(fraction);
    double const target = static_cast<double>(whole) + static_cast<double>(n);
    if (!(target >= static_cast<double>(std::numeric_limits<int>::min()) &&
          target <= static_cast<double>(std::numeric_limits<int>::max())))
        return;
    whole = static_cast<int>(target);
    fraction -= n;
    // One step against rounding error.
    if (fraction < 0.0f) {
        whole -= 1;
        fraction += 1.0f;
    } else if (fraction >= 1.0f) {
        whole += 1;
        fraction -= 1.0f;
    }
}

}

// Animation starts running only when there are at least two frames; by default the range is every
// frame.
Sprite::Sprite(std::vector<Image*>& images, int hotSpotAlignment)
    : images(images), animationRun(images.size() >= 2), position(0, 0), posInPixel(0.0f, 0.0f),
      hotSpot(0, 0), mirrorX(false), mirrorY(false), scale(1.0f, 1.0f), angle(0.0f),
      timeLastImageChange(0), currentImage(0), periodOneFrame(100), idFirstImage(0),
      idLastImage(0), box(), boxFollowsPosition(true), shearTop(0), shearBottom(0)
{
    ASSERT_ALWAYS(images.size() >= 1);
    idLastImage = static_cast<unsigned long>(images.size() - 1);
    int const w = images[0]->getWidth();
    int const h = images[0]->getHeight();
    switch (hotSpotAlignment) {
    case HOTSPOT_TOP_LEFT:
        hotSpot = BasicVector<2u, int>(0, 0);
        break;
    case HOTSPOT_CENTER:
        // Integer halves: a 33 x 21 image puts the hot spot at (16, 10).
        hotSpot = BasicVector<2u, int>(w / 2, h / 2);
        break;
    case HOTSPOT_BOTTOM_RIGHT:
        hotSpot = BasicVector<2u, int>(w, h);
        break;
    case HOTSPOT_MIDDLE_LEFT:
        hotSpot = BasicVector<2u, int>(0, h / 2);
        break;
    case HOTSPOT_MIDDLE_RIGHT:
        hotSpot = BasicVector<2u, int>(w, h / 2);
        break;
    default:
        FATAL_ERROR("Sprite::Sprite : unknown value of hotSpotAlignment");
    }
}

void Sprite::updateBox() const
{
    // Uses the scaled size, so a scale change moves the box corners too.
    if (boxFollowsPosition)
        box.calculate(position, BasicVector<2u, int>(getWidth(), getHeight()), hotSpot, angle,
                      shearTop, shearBottom);
}

void Sprite::draw()
{
    ASSERT_ALWAYS(images[currentImage]!= NULL);
    updateBox();
    deviceManager->getScene2D()->drawTextureRotated(images[currentImage]->getTextureId(), box,
                                                    mirrorX, mirrorY);
    // The frame steps after drawing, so getCurrentImage before draw() names the frame that gets
    // drawn.
    manageAnimation();
}

void Sprite::drawAsFaceIn3DWorld()
{
    ASSERT_ALWAYS(images[currentImage]!= NULL);
    updateBox();
    deviceManager->getScene3D()->drawFaceWithIntPos(images[currentImage]->getTextureId(), box,
                                                    mirrorX, mirrorY);
    manageAnimation();
}

void Sprite::drawAsCubeIn3DWorld(Sprite* second, Sprite* third, int halfDepth)
{
    updateBox();
    deviceManager->getScene3D()->drawCube5FacesWithIntPos(
        images[0]->getTextureId(), second->images[0]->getTextureId(),
        third->images[0]->getTextureId(), box, halfDepth);
    manageAnimation();
}

void Sprite::drawAsCylinderIn3DWorld(int slices)
{
    int const radius = getWidth() / 4;
    int const height = getHeight();
    deviceManager->getScene3D()->drawCylinderWithIntPos(
        images[0]->getTextureId(), position, angle, static_cast<float>(radius),
        static_cast<float>(height), slices, 1);
}

void Sprite::manageAnimation()
{
    if (!animationRun)
        return;
    int64_t const now = Utils::getTime();
    int64_t const elapsed = now - timeLastImageChange;
    // A negative elapsed time skips the step without resetting the timer. With period 100, an
    // elapsed time of 100 keeps the frame and 101 moves to the next.
    if (elapsed < 0 || static_cast<uint64_t>(elapsed) <= periodOneFrame)
        return;
    timeLastImageChange = static_cast<int>(now);
    currentImage++;
    // Range 2 to 4: after frame 4 the counter reaches 5 and goes back to 2.
    if (currentImage > idLastImage)
        currentImage = idFirstImage;
}

void Sprite::setPosition(BasicVector<2u, int> const& parPosition)
{
    position = parPosition;
    boxFollowsPosition = true;
}

void Sprite::setScale(BasicVector<2u, float> const& parScale)
{
    scale = parScale;
    boxFollowsPosition = true;
}

void Sprite::moveX(float dx)
{
    posInPixel[0] += dx;
    carryWholePixels(position[0], posInPixel[0]);
    // Fails for NaN or for a carry that would leave the int range.
    ASSERT_ALWAYS(posInPixel.x() >= 0.f && posInPixel.x() < 1.f);
    boxFollowsPosition = true;
}

void Sprite::moveY(float dy)
{
    posInPixel[1] += dy;
    carryWholePixels(position[1], posInPixel[1]);
    ASSERT_ALWAYS(posInPixel.y() >= 0.f && posInPixel.y() < 1.f);
    boxFollowsPosition = true;
}

void Sprite::setSizeDelimiters(BasicVector<2u, int> const& maxSize)
{
    // A 200 x 100 image in maxSize 100 x 100 gives 0.5 and 1.0, so the scale is 0.5 and the sprite
    // is drawn 100 x 50.
    float const scaleX =
        static_cast<float>(maxSize.x()) / static_cast<float>(images[0]->getWidth());
    float const scaleY =
        static_cast<float>(maxSize.y()) / static_cast<float>(images[0]->getHeight());
    float const fit = std::min(scaleX, scaleY);
    scale = BasicVector<2u, float>(fit, fit);
    boxFollowsPosition = true;
}

void Sprite::setAnimationRun(bool parAnimationRun)
{
    animationRun = parAnimationRun;
}

void Sprite::restartAnimation()
{
    currentImage = idFirstImage;
}

void Sprite::setAnimationSpeed(unsigned long parPeriodOneFrame)
{
    ASSERT_ALWAYS(parPeriodOneFrame != 0);
    periodOneFrame = parPeriodOneFrame;
}

void Sprite::setAnimationRange(unsigned long idFirstImage, unsigned long idLastImage)
{
    ASSERT_ALWAYS_MSG(idLastImage < images.size(),
                      "Sprite::setAnimationFirstImageAndLastImage: bad idLastImage value");
    ASSERT_ALWAYS_MSG(idFirstImage <= idLastImage,
                      "Sprite::setAnimationFirstImageAndLastImage: bad values");
    this->idFirstImage = idFirstImage;
    this->idLastImage = idLastImage;
    // A current frame inside the new range is kept; one outside it moves to the first frame of the
    // range.
    if (currentImage < idFirstImage || currentImage > idLastImage)
        currentImage = idFirstImage;
}

void Sprite::setAdvancedBox(AdvancedBox const& parBox)
{
    box = parBox;
    boxFollowsPosition = false;
}

AdvancedBox const& Sprite::getAdvancedBox() const
{
    // A const method, so it refreshes the mutable box before handing it out.
    updateBox();
    return box;
}

void Sprite::freeUselessMemory()
{
    for (Image* image : images)
        image->freeUselessMemory();
}

int Sprite::getWidth() const
{
    // Truncated toward zero: width 33 at scale 0.5 gives 16.
    return static_cast<int>(static_cast<float>(images[0]->getWidth()) * scale.x());
}

int Sprite::getHeight() const
{
    return static_cast<int>(static_cast<float>(images[0]->getHeight()) * scale.y());
}

std::ostream& operator<<(std::ostream& out, Sprite& sprite)
{
    // Prints the full position, the whole part plus the fraction.
    float const x = static_cast<float>(sprite.position.x()) + sprite.posInPixel.x();
    float const y = static_cast<float>(sprite.position.y()) + sprite.posInPixel.y();
    out << "Sprite (x=" << x << ";y=" << y
        << ";image=" << static_cast<void const*>(sprite.images[0]) << ")";
    return out;
}
