/*
 * Wraps the fixed-function OpenGL pipeline for 3D drawing. updateCamera builds the perspective
 * projection and the camera view, stores that view in savedModelview and then places the enabled
 * lights. It must therefore run before setPosition, which restarts each object's placement from
 * the stored view. The box, face, plane, cylinder and slab methods emit immediate-mode geometry,
 * the boxes and slabs from the tables at the top. The debug methods move the camera by keyboard,
 * using an Object3D's segment test to stop or lift it. The constructor already calls GL, so a
 * context must be current before a Scene3D is made.
 */
#include "Scene3D.h"

#include "Core.h"
#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "MathManager.h"
#include "Object3D.h"
#include "Scene2D.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <cmath>
#include <cstddef>

// ---- constants and tables ----

namespace {

// Shared by the front material in the constructor and by every enabled light in updateLight, as
// RGBA values from 0 to 1.
float const openglColorDiffuse[4] = {0.8f, 0.8f, 0.8f, 0.8f};
float const openglColorSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float const openglColorAmbient[4] = {0.5f, 0.5f, 0.5f, 1.0f};

int const NB_FACES = 6;
// These select the first index of CubeFace::texCoords, so each pair of methods maps the picture
// onto the faces in its own orientation.
int const TEXTURE_SET_DRAW = 0;   // drawCube, drawCubeFace
int const TEXTURE_SET_BUFFER = 1; // drawCube2, getVerticesAndTexCoordCube

// One face of a box centred on the origin. Corner coordinates are signs of
// the half sizes; the one on placingAxis puts the face on its side and flips
// for an inverted box. Texture coordinates take the repeat of sAxis and
// tAxis where the flag is 1, else 0.
struct CubeFace {
    float normal[3];
    // The axis on which the face sits at plus or minus the half size: 0 for x, 1 for y, 2 for z.
    int placingAxis;
    int corners[4][3];
    int sAxis;
    int tAxis;
    int texCoords[2][4][2];
};

// Example: face 0 with half size (2, 3, 4) puts corner 0, signs (-1, 1, -1), at (-2, 3, -4). If
// the box is inverted, the y sign flips to give (-2, -3, -4). In set 0 that corner's flags (1, 1)
// give texture coordinates (repeat.x, repeat.z), since sAxis is 0 and tAxis is 2.
CubeFace const cubeFaces[NB_FACES] = {
    // 0 +Y
    {{0, 1, 0}, 1, {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}, 0, 2,
     {{{1, 1}, {1, 0}, {0, 0}, {0, 1}}, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}}},
    // 1 -Y
    {{0, -1, 0}, 1, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, 0, 2,
     {{{1, 1}, {0, 1}, {0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
    // 2 +Z
    {{0, 0, 1}, 2, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, 0, 1,
     {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
    // 3 -Z
    {{0, 0, -1}, 2, {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}, 0, 1,
     {{{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}}},
    // 4 -X
    {{-1, 0, 0}, 0, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, 2, 1,
     {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
    // 5 +X
    {{1, 0, 0}, 0, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, 2, 1,
     {{{1, 1}, {1, 0}, {0, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}}},
};

// The corners of the face being drawn by drawCubeFace, relative to the box
// centre, and their texture coordinates.
BasicVector<3u, float> ptCheck[4];
BasicVector<2u, float> ptTextureCoordinates[4];

// Side in pixels of the square copied by stopRenderToTexture, set by startRenderToTexture.
int sizeRenderToTexture = 1024;

bool isFace(int face)
{
    return face >= 0 && face < NB_FACES;
}

// face must be 0 to 5.
void getFaceCorners(int face, BasicVector<3u, float> const& halfSize,
                    BasicVector<3u, float> const& repeat, bool inverted, int texSet,
                    BasicVector<3u, float>* corners, BasicVector<2u, float>* texCoords)
{
    CubeFace const& f = cubeFaces[face];
    // Only the placing-axis coordinate is negated, so an inverted box puts each face on the
    // opposite side while its texture coordinates and table normal stay the same.
    float const d = inverted ? -1.0f : 1.0f;
    for (int c = 0; c < 4; ++c) {
        for (unsigned int axis = 0; axis < 3; ++axis) {
            float v = static_cast<float>(f.corners[c][axis]) * halfSize[axis];
            if (static_cast<int>(axis) == f.placingAxis)
                v = v * d;
            corners[c][axis] = v;
        }
        int const* const flags = f.texCoords[texSet][c];
        texCoords[c] = BasicVector<2u, float>(flags[0] != 0 ? repeat[f.sAxis] : 0.0f,
                                              flags[1] != 0 ? repeat[f.tAxis] : 0.0f);
    }
}

void emitCorner(BasicVector<3u, float> const& corner, BasicVector<2u, float> const& texCoord)
{
    glTexCoord2f(texCoord.x(), texCoord.y());
    glVertex3f(corner.x(), corner.y(), corner.z());
}

// Must be called inside glBegin(GL_QUADS). The normal comes from the table and is not flipped for
// an inverted box.
void emitFace(int face, BasicVector<3u, float> const* corners,
              BasicVector<2u, float> const* texCoords)
{
    float const* const n = cubeFaces[face].normal;
    glNormal3f(n[0], n[1], n[2]);
    for (int c = 0; c < 4; ++c)
        emitCorner(corners[c], texCoords[c]);
}

void emitIntCorner(BasicVector<2u, int> const& corner, float z, float s, float t)
{
    glTexCoord2f(s, t);
    glVertex3f(static_cast<float>(corner.x()), static_cast<float>(corner.y()), z);
}

// A 2D edge lifted into the z = 0 plane, used with the depth vector to build side normals.
BasicVector<3u, float> flatEdge(BasicVector<2u, int> const& from, BasicVector<2u, int> const& to)
{
    return BasicVector<3u, float>(static_cast<float>(to.x() - from.x()),
                                  static_cast<float>(to.y() - from.y()), 0.0f);
}

void emitNormal(BasicVector<3u, float> const& n)
{
    glNormal3f(n.x(), n.y(), n.z());
}

// The five quads of the slab drawn by drawCube5FacesWithIntPos, in drawing
// order: which texture (0 side A, 1 side B, 2 front), how the normal is made
// (the sides' from their edge edgeFrom -> edgeTo and the depth vector), and
// each vertex as a box corner, its side of the slab (-1 back, +1 front) and
// its texture coordinates.
int const NB_SLAB_QUADS = 5;
int const SLAB_NORMAL_FRONT = 0;
int const SLAB_NORMAL_EDGE_CROSS_DEPTH = 1;
int const SLAB_NORMAL_DEPTH_CROSS_EDGE = 2;

struct SlabCorner {
    int corner;
    float zSign;
    float s;
    float t;
};

struct SlabQuad {
    int texture;
    int normal;
    int edgeFrom;
    int edgeTo;
    SlabCorner corners[4];
};

// Quad 0, for example, joins box corners 2 and 3 at the back (-halfDepth) and the front
// (+halfDepth). It uses side texture A and takes its normal as edge(2 to 3) cross the depth
// vector. Quads 2 to 4 share the front texture, so the drawing loop binds it once for all three.
SlabQuad const slabQuads[NB_SLAB_QUADS] = {
    {0, SLAB_NORMAL_EDGE_CROSS_DEPTH, 2, 3, {{2, -1, 0, 1}, {2, 1, 0, 0}, {3, 1, 1, 0}, {3, -1, 1, 1}}},
    {1, SLAB_NORMAL_DEPTH_CROSS_EDGE, 1, 0, {{1, -1, 1, 1}, {0, -1, 0, 1}, {0, 1, 0, 0}, {1, 1, 1, 0}}},
    {2, SLAB_NORMAL_FRONT, 0, 0, {{1, 1, 0, 1}, {0, 1, 1, 1}, {3, 1, 1, 0}, {2, 1, 0, 0}}},
    {2, SLAB_NORMAL_DEPTH_CROSS_EDGE, 0, 3, {{0, -1, 1, 1}, {3, -1, 1, 0}, {3, 1, 0, 0}, {0, 1, 0, 1}}},
    {2, SLAB_NORMAL_EDGE_CROSS_DEPTH, 1, 2, {{1, -1, 0, 1}, {1, 1, 1, 1}, {2, 1, 1, 0}, {2, -1, 0, 0}}},
};

}

// ---- construction and mode ----

Scene3D::Scene3D()
    : fov(110.0f), quadric(NULL), lighting(false), debugAngleY(0.0f), lastMousePosition(0, 0),
      aspectRatio(4.0f / 3.0f), savedModelview(), lightPosition(), lightEnabled(),
      lightDistance(), farDistance(10000.0f), camera(), fogMaxDistance(150.0f)
{
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);

    // One quadric serves every cylinder: textured, filled and with normals pointing inward.
    // setLighting then chooses flat normals or none.
    quadric = gluNewQuadric();
    gluQuadricTexture(quadric, GL_TRUE);
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluQuadricOrientation(quadric, GLU_INSIDE);

    glMaterialfv(GL_FRONT, GL_DIFFUSE, openglColorDiffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, openglColorSpecular);
    glMaterialfv(GL_FRONT, GL_AMBIENT, openglColorAmbient);
    glMaterialf(GL_FRONT, GL_SHININESS, 20.0f);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glShadeModel(GL_SMOOTH);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, openglColorAmbient);

    // Each light starts as a disabled point light (w = 1) at the origin with distance 1.
    for (int i = 0; i < NB_LIGHTS; ++i) {
        lightPosition[i][0] = 0.0f;
        lightPosition[i][1] = 0.0f;
        lightPosition[i][2] = 0.0f;
        lightPosition[i][3] = 1.0f;
        lightDistance[i] = 1.0f;
        lightEnabled[i] = false;
    }

    // Every light the implementation offers is turned off, including any beyond NB_LIGHTS.
    GLint maxLights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    for (GLint i = 0; i < maxLights; ++i)
        glDisable(static_cast<GLenum>(GL_LIGHT0 + i));

    // Stays zero until the first updateCamera stores the camera view.
    for (float& value : savedModelview)
        value = 0.0f;
}

Scene3D::~Scene3D()
{
    gluDeleteQuadric(quadric);
}

void Scene3D::setFOV(float degrees)
{
    fov = degrees;
}

float Scene3D::getFOV() const
{
    return fov;
}

float Scene3D::getHorizontalFOV() const
{
    BasicVector<2u, int> const& view = deviceManager->getScene2D()->getOrtho2DSize();
    // The vertical FOV scaled linearly by the 2D view's width over height: 110 degrees in a 640 by
    // 480 view gives about 146.7.
    return fov * static_cast<float>(view.width()) / static_cast<float>(view.height());
}

void Scene3D::set3DMode()
{
    // Reapplies the stored lighting flag, since set2DMode turns GL lighting off.
    setLighting(lighting);
    glEnable(GL_DEPTH_TEST);
    // LEQUAL also passes fragments at exactly the stored depth, so geometry drawn again at the
    // same place still shows.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    setWireframeMode(false);
}

void Scene3D::setLighting(bool parLighting)
{
    lighting = parLighting;
    if (lighting) {
        glEnable(GL_LIGHTING);
        gluQuadricNormals(quadric, GLU_FLAT);
    } else {
        glDisable(GL_LIGHTING);
        gluQuadricNormals(quadric, GLU_NONE);
    }
}

void Scene3D::setWireframeMode(bool wireframe)
{
    if (wireframe) {
        glDisable(GL_TEXTURE_2D);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_TEXTURE_2D);
        glPolygonMode(GL_BACK, GL_LINE);
        glPolygonMode(GL_FRONT, GL_FILL);
        glEnable(GL_CULL_FACE);
    }
}

// ---- camera and placement ----

void Scene3D::updateCamera()
{
    set3DMode();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fov, aspectRatio, 0.1, farDistance);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    float view[16];
    camera.getMatrix(view);
    // The view is the camera's rotation followed by a shift by minus its position, which puts the
    // camera at the origin of eye space.
    glMultMatrixf(view);
    BasicVector<3u, float> const& p = camera.getPosition();
    glTranslatef(-p.x(), -p.y(), -p.z());
    // Kept so setPosition can place each object from the camera view without recomputing it.
    glGetFloatv(GL_MODELVIEW_MATRIX, savedModelview);

    // Lights are placed after the view is loaded, so their positions are taken in world
    // coordinates.
    updateLight();
}

void Scene3D::updateCameraLookAtMode(BasicVector<3u, float> const& target, float distance)
{
    // Converts the camera's angles to radians and offsets them by a quarter turn to get the polar
    // and azimuth angles of the spherical offset.
    float const polar = camera.getAngleX() * MathManager::PI_OVER_180 + 0.5f * MathManager::PI;
    float const azimuth = 0.5f * MathManager::PI - camera.getAngleY() * MathManager::PI_OVER_180;
    camera.setPosition(target);
    // The camera ends up at distance from target, in the direction set by its own angles.
    camera.move(Core::get3DCoordinatesFromSphericalCoordinates(distance, polar, azimuth));
    updateCamera();
}

BasicVector<3u, float> Scene3D::getEasedRotation(BasicVector<3u, float> const& current,
                                                 BasicVector<3u, float> const& target,
                                                 int64_t framePeriodMicroseconds)
{
    // k is the frame period as a share of 100 ms, capped at 1. A 16 667 microsecond frame gives
    // about 0.167, so each frame removes about a sixth of the remaining angle. A frame of 100 ms
    // or more snaps straight to the target.
    float k = static_cast<float>(framePeriodMicroseconds) / 100000.0f;
    if (k > 1.0f)
        k = 1.0f;
    BasicVector<3u, float> eased;
    for (unsigned int i = 0; i < 3; ++i) {
        float diff = current[i] - target[i];
        // Wrapping the difference into -180 to 180 turns the short way. Current 350 and target 10
        // give 340, wrapped to -20, so with k at 0.167 the result is 10 - 16.7 = -6.7 degrees,
        // which can lie outside 0 to 360.
        if (diff > 180.0f)
            diff -= 360.0f;
        if (diff < -180.0f)
            diff += 360.0f;
        eased[i] = target[i] + diff * (1.0f - k);
    }
    return eased;
}

void Scene3D::setSlowlyCameraAngle(BasicVector<3u, float> targetRotation)
{
    camera.setRotation(getEasedRotation(camera.getRotation(), targetRotation,
                                        deviceManager->getLastFramePeriod()));
}

void Scene3D::injectMouseMotionForCameraAngle(BasicVector<2u, int> const& mousePosition,
                                              bool turn)
{
    if (turn) {
        // Vertical mouse motion turns about x and horizontal motion about y, one unit per pixel,
        // both negated.
        camera.rotateX(-static_cast<float>(mousePosition.y() - lastMousePosition.y()));
        camera.rotateY(-static_cast<float>(mousePosition.x() - lastMousePosition.x()));
    }
    // Stored even when not turning, so the first turning frame starts from the current mouse
    // position instead of jumping.
    lastMousePosition = mousePosition;
}

void Scene3D::setPosition(BasicVector<3u, float> const& p)
{
    glMatrixMode(GL_MODELVIEW);
    // Absolute placement: starts again from the stored camera view and discards earlier object
    // transforms.
    glLoadMatrixf(savedModelview);
    glTranslatef(p.x(), p.y(), p.z());
}

void Scene3D::movePosition(BasicVector<3u, float> const& v)
{
    glTranslatef(v.x(), v.y(), v.z());
}

void Scene3D::rotatePosition(float ax, float ay, float az)
{
    // GL multiplies each rotation onto the right, so vertices are turned about z first, then y,
    // then x.
    glRotatef(ax, 1.0f, 0.0f, 0.0f);
    glRotatef(ay, 0.0f, 1.0f, 0.0f);
    glRotatef(az, 0.0f, 0.0f, 1.0f);
}

void Scene3D::pushPosition()
{
    // Acts on the stack of the current matrix mode, which is modelview after setPosition.
    glPushMatrix();
}

void Scene3D::popPosition()
{
    glPopMatrix();
}

void Scene3D::updateCameraSyncronisedWith2D(BasicVector<2u, int> const&)
{
    ASSERT_ALWAYS(false);
}

// ---- lights and fog ----

void Scene3D::configureLight(int id, bool enabled, BasicVector<3u, float> const& position,
                             float distance)
{
    if (id < 0 || id >= NB_LIGHTS)
        return;
    // The position is kept and sent again by every updateLight, and w stays 1 from the
    // constructor.
    lightPosition[id][0] = position.x();
    lightPosition[id][1] = position.y();
    lightPosition[id][2] = position.z();
    lightDistance[id] = distance;
    GLenum const light = static_cast<GLenum>(GL_LIGHT0 + id);
    if (enabled)
        glEnable(light);
    else
        glDisable(light);
    lightEnabled[id] = enabled;
}

void Scene3D::updateLight()
{
    for (int i = 0; i < NB_LIGHTS; ++i) {
        if (!lightEnabled[i])
            continue;
        GLenum const light = static_cast<GLenum>(GL_LIGHT0 + i);
        glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
        // Attenuation is 1 / (1 + d / distance + 0.00005 d^2), so with distance 100 a point 100
        // away gets 1 / (1 + 1 + 0.5) = 0.4. A distance of 0 or less switches attenuation off.
        if (lightDistance[i] > 0.0f) {
            glLightf(light, GL_LINEAR_ATTENUATION, 1.0f / lightDistance[i]);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0.00005f);
        } else {
            glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
        }
        glLightfv(light, GL_DIFFUSE, openglColorDiffuse);
        glLightfv(light, GL_SPECULAR, openglColorSpecular);
        glLightfv(light, GL_AMBIENT, openglColorAmbient);
    }
    // A second pass sends the positions, each transformed by the modelview current at this moment.
    for (int i = 0; i < NB_LIGHTS; ++i)
        if (lightEnabled[i])
            glLightfv(static_cast<GLenum>(GL_LIGHT0 + i), GL_POSITION, lightPosition[i]);
}

void Scene3D::setFogEnable(float maxDistance, BasicVector<4u, unsigned char> const& color,
                           bool exponential)
{
    fogMaxDistance = maxDistance;
    glEnable(GL_FOG);
    glHint(GL_FOG_HINT, GL_NICEST);
    // Linear fog starts at three quarters of the range, so maxDistance 200 fades from 150 to 200.
    // GL_EXP2 uses the density instead and ignores start and end, and linear fog ignores the
    // density.
    glFogf(GL_FOG_START, 0.75f * maxDistance);
    glFogf(GL_FOG_END, maxDistance);
    if (exponential) {
        glFogf(GL_FOG_DENSITY, 0.001f);
        glFogi(GL_FOG_MODE, GL_EXP2);
    } else {
        glFogf(GL_FOG_DENSITY, 0.35f);
        glFogi(GL_FOG_MODE, GL_LINEAR);
    }
    float const colour[4] = {
        static_cast<float>(color.x()) / 255.0f, static_cast<float>(color.y()) / 255.0f,
        static_cast<float>(color.z()) / 255.0f, static_cast<float>(color.w()) / 255.0f};
    glFogfv(GL_FOG_COLOR, colour);
}

void Scene3D::setFogDisable()
{
    glDisable(GL_FOG);
}

bool Scene3D::isFogEnabled() const
{
    // Reads GL state, so it also sees fog switched on or off by any other code.
    return glIsEnabled(GL_FOG) == GL_TRUE;
}

float Scene3D::getFogMaxDistance() const
{
    return fogMaxDistance;
}

void Scene3D::adjustFog(float a, float b)
{
    // Scales both distances by b / a from the stored maximum, which is left unchanged, so repeated
    // calls don't compound. A maximum of 150 with a = 2 and b = 1 gives 56.25 to 75.
    glFogf(GL_FOG_START, 0.75f * fogMaxDistance * b / a);
    glFogf(GL_FOG_END, fogMaxDistance * b / a);
}

// ---- GL wrappers ----

unsigned int Scene3D::generateNewTexture()
{
    // Only reserves a texture name; no image is attached.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    return texture;
}

unsigned int Scene3D::createAndBeginDrawList()
{
    GLuint const list = glGenLists(1);
    // Commands recorded until endDrawList are also executed as they are recorded.
    glNewList(list, GL_COMPILE_AND_EXECUTE);
    return list;
}

void Scene3D::endDrawList()
{
    glEndList();
}

void Scene3D::callDrawList(unsigned int list)
{
    glCallList(list);
}

void Scene3D::removeDrawList(unsigned int list)
{
    glDeleteLists(list, 1);
}

// ---- debug camera ----

void Scene3D::injectKeyForDebug(unsigned char key)
{
    BasicVector<3u, float> step(0.0f, 0.0f, 0.0f);
    // Case is folded, so shifted letters move the same way. Each key steps 10 units along one
    // axis, and other keys leave the camera where it is.
    switch (std::tolower(key)) {
    case 'h': step = BasicVector<3u, float>(10.0f, 0.0f, 0.0f); break;
    case 'k': step = BasicVector<3u, float>(-10.0f, 0.0f, 0.0f); break;
    case 'u': step = BasicVector<3u, float>(0.0f, 10.0f, 0.0f); break;
    case 'j': step = BasicVector<3u, float>(0.0f, -10.0f, 0.0f); break;
    case 'l': step = BasicVector<3u, float>(0.0f, 0.0f, 10.0f); break;
    case 'o': step = BasicVector<3u, float>(0.0f, 0.0f, -10.0f); break;
    default: return;
    }
    camera.move(step);
}

void Scene3D::injectKeyForDebugCollision(unsigned char key, Object3D* obstacle)
{
    // Moves first, then tests the segment from the old to the new position; a hit undoes the move.
    BasicVector<3u, float> const old = camera.getPosition();
    injectKeyForDebug(key);
    BasicVector<3u, float> contact;
    if (obstacle->isThere3DIntersection(old, camera.getPosition(), contact))
        camera.setPosition(old);
}

void Scene3D::injectKeyForDebugFPSCollision(unsigned char key, Object3D* obstacle)
{
    int const k = std::tolower(key);
    BasicVector<3u, float> const up(0.0f, 1.0f, 0.0f);
    switch (k) {
    case 'e': camera.move(up * 500.0f); return;
    case 'z': camera.move(up * 50.0f); return;
    case 'i': camera.setPosition(0.0f, 0.0f, 0.0f); return;
    // Turning keys, like any key other than u and j, reach the segment test with the target left
    // at the current position.
    case 'h': debugAngleY += 10.0f; break;
    case 'k': debugAngleY -= 10.0f; break;
    default: break;
    }
    // The heading is debugAngleY plus 90 degrees, so at angle 0 u steps (0, 0, -10) and j steps
    // (0, 0, 10).
    float const a = (debugAngleY + 90.0f) * MathManager::PI_OVER_180;
    BasicVector<3u, float> target = camera.getPosition();
    if (k == 'u')
        target += BasicVector<3u, float>(10.0f * std::cos(a), 0.0f, -10.0f * std::sin(a));
    else if (k == 'j')
        target += BasicVector<3u, float>(-10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a));

    BasicVector<3u, float> contact;
    if (!obstacle->isThere3DIntersection(camera.getPosition(), target, contact)) {
        camera.setPosition(target);
        return;
    }
    // When blocked, the move is tried again 5 units higher, with camera and target raised
    // together, so the camera climbs steps up to that height. If it is still blocked, the camera
    // comes back down to where it was.
    BasicVector<3u, float> const stepUp(0.0f, 5.0f, 0.0f);
    target += stepUp;
    camera.move(stepUp);
    if (obstacle->isThere3DIntersection(camera.getPosition(), target, contact))
        camera.move(stepUp * -1.0f);
    else
        camera.setPosition(target);
}

float Scene3D::updateCameraDebugFPSVisionAndManageFall(Object3D* obstacle)
{
    set3DMode();
    float fell = 0.0f;
    // A segment 3 units straight down decides the fall. If it is free the camera drops by 3 and 1
    // is returned, else 0 is returned.
    BasicVector<3u, float> const below = camera.getPosition() - BasicVector<3u, float>(0.0f, 3.0f, 0.0f);
    BasicVector<3u, float> contact;
    if (!obstacle->isThere3DIntersection(camera.getPosition(), below, contact)) {
        camera.setPosition(below);
        fell = 1.0f;
    }
    BasicVector<3u, float> const& p = camera.getPosition();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Unlike updateCamera, the whole view goes on the projection matrix: a perspective with far
    // plane 100000, a turn of -debugAngleY about y, and a shift putting the eye 10 units above the
    // camera position. The modelview stays identity.
    gluPerspective(fov, aspectRatio, 0.1, 100000.0);
    glRotatef(-debugAngleY, 0.0f, 1.0f, 0.0f);
    glTranslatef(-p.x(), -p.y(), -p.z());
    glTranslatef(0.0f, -10.0f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    updateLight();
    return fell;
}

// ---- boxes ----

void Scene3D::drawBox_(BasicVector<3u, float> const& size, unsigned int const* textures,
                       BasicVector<3u, float> const& repeat, bool inverted, int texSet)
{
    BasicVector<3u, float> const half = size * 0.5f;
    // Without textures the whole box is drawn as wireframe, then switched back to filled mode.
    // Otherwise textures must hold six names, one per face in table order.
    if (textures == NULL)
        setWireframeMode(true);
    else
        glBindTexture(GL_TEXTURE_2D, textures[0]);
    glBegin(GL_QUADS);
    for (int face = 0; face < NB_FACES; ++face) {
        // Binding is not allowed between glBegin and glEnd, so the batch is closed and reopened
        // whenever the next face uses a different texture. Equal neighbours share one batch.
        if (textures != NULL && face > 0 && textures[face] != textures[face - 1]) {
            glEnd();
            glBindTexture(GL_TEXTURE_2D, textures[face]);
            glBegin(GL_QUADS);
        }
        BasicVector<3u, float> corners[4];
        BasicVector<2u, float> texCoords[4];
        getFaceCorners(face, half, repeat, inverted, texSet, corners, texCoords);
        emitFace(face, corners, texCoords);
    }
    glEnd();
    if (textures == NULL)
        setWireframeMode(false);
}

void Scene3D::drawCube(BasicVector<3u, float> const& size, unsigned int const* textures,
                       BasicVector<3u, float> const& repeat, bool inverted)
{
    drawBox_(size, textures, repeat, inverted, TEXTURE_SET_DRAW);
}

void Scene3D::drawCube2(BasicVector<3u, float> const& size, unsigned int const* textures,
                        BasicVector<3u, float> const& repeat, bool inverted, bool strictAlpha)
{
    if (strictAlpha)
        glAlphaFunc(GL_GREATER, 0.9f);
    drawBox_(size, textures, repeat, inverted, TEXTURE_SET_BUFFER);
    if (strictAlpha)
        glAlphaFunc(GL_GREATER, 0.1f);
}

void Scene3D::getVerticesAndTexCoordCube(BasicVector<3u, float>* vertices,
                                         BasicVector<2u, float>* texCoords,
                                         BasicVector<3u, float> const& repeat,
                                         BasicVector<3u, float> const& halfSize)
{
    // Face f fills entries 4f to 4f + 3, so both arrays need 24 entries. halfSize is used as
    // given, whereas drawCube halves its size.
    for (int face = 0; face < NB_FACES; ++face)
        getFaceCorners(face, halfSize, repeat, false, TEXTURE_SET_BUFFER, vertices + 4 * face,
                       texCoords + 4 * face);
}

bool Scene3D::isFaceInHorizontalView(Camera const& camera,
                                     BasicVector<3u, float> const* worldCorners, float halfAngle)
{
    bool someBehind = false;
    bool someInFront = false;
    for (int c = 0; c < 4; ++c) {
        BasicVector<3u, float> const inCamera =
            camera.convertPositionInCameraCoordinates(worldCorners[c]);
        // Corners with camera z above 5 count as behind the camera, which looks down -z.
        if (inCamera.z() > 5.0f) {
            someBehind = true;
            continue;
        }
        someInFront = true;
        // Signed angle from the viewing direction (-z), positive to the
        // right; a corner with x or z exactly 0 gets PI/2.
        float const azimuth = Core::getSphericalCoordinatesFrom3DCoordinates(inCamera).z();
        float const a = MathManager::getAngleInPiRange(0.5f * MathManager::PI + azimuth);
        // Only the horizontal angle is checked; height is ignored.
        if (-halfAngle < a && a < halfAngle)
            return true;
    }
    // A face with no corner in view is still drawn if it spans from behind the camera to in front
    // of it. A face wholly behind, or wholly in front but outside the angle, is skipped.
    return someBehind && someInFront;
}

bool Scene3D::drawCubeFace(BasicVector<3u, float> const& size, unsigned int texture,
                           BasicVector<3u, float> const& repeat, int face,
                           BasicVector<3u, float> const& position)
{
    // An invalid face returns false before any GL call.
    if (!isFace(face))
        return false;
    // Translated here and translated back at the end, without pushing the matrix.
    glTranslatef(position.x(), position.y(), position.z());
    if (texture == 0)
        setWireframeMode(true);
    else
        glBindTexture(GL_TEXTURE_2D, texture);
    // The batch and the normal are always issued; only the vertices depend on the test.
    glBegin(GL_QUADS);
    float const* const n = cubeFaces[face].normal;
    glNormal3f(n[0], n[1], n[2]);
    // Fills the file-scope ptCheck and ptTextureCoordinates, which are overwritten on every call.
    getFaceCorners(face, size * 0.5f, repeat, false, TEXTURE_SET_DRAW, ptCheck,
                   ptTextureCoordinates);

    float const halfAngle = getHorizontalFOV() * 0.5f * MathManager::PI_OVER_180;
    BasicVector<3u, float> worldCorners[4];
    // The test places each corner at position plus its offset, ignoring any transform already
    // applied before the call.
    for (int c = 0; c < 4; ++c)
        worldCorners[c] = position + ptCheck[c];
    bool const drawn = isFaceInHorizontalView(camera, worldCorners, halfAngle);
    if (drawn)
        for (int c = 0; c < 4; ++c)
            emitCorner(ptCheck[c], ptTextureCoordinates[c]);

    glEnd();
    glTranslatef(-position.x(), -position.y(), -position.z());
    if (texture == 0)
        setWireframeMode(false);
    return drawn;
}

// ---- planes, cylinders and sprite shapes ----

void Scene3D::drawPlane(BasicVector<2u, float> const& size, unsigned int texture,
                        BasicVector<2u, float> const& repeat,
                        BasicVector<3u, float> const& rotation, bool facingDown)
{
    float const x = size.x() / 2.0f;
    float const z = size.y() / 2.0f;
    // 0xFFFFFFFF keeps whatever texture is bound.
    if (texture != 0xFFFFFFFFu)
        glBindTexture(GL_TEXTURE_2D, texture);
    // These rotations are not undone here and stay on the matrix after the call.
    glRotatef(-rotation.x(), 1.0f, 0.0f, 0.0f);
    glRotatef(-rotation.y(), 0.0f, 1.0f, 0.0f);
    glRotatef(-rotation.z(), 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    // The plane lies in y = 0, with size.x along x and size.y along z. Facing down reverses both
    // the normal and the winding. Either way, corner (-x, -z) takes (repeat.x, repeat.y) and (x,
    // z) takes (0, 0).
    if (facingDown) {
        glNormal3f(0.0f, -1.0f, 0.0f);
        emitCorner(BasicVector<3u, float>(-x, 0.0f, -z), BasicVector<2u, float>(repeat.x(), repeat.y()));
        emitCorner(BasicVector<3u, float>(x, 0.0f, -z), BasicVector<2u, float>(0.0f, repeat.y()));
        emitCorner(BasicVector<3u, float>(x, 0.0f, z), BasicVector<2u, float>(0.0f, 0.0f));
        emitCorner(BasicVector<3u, float>(-x, 0.0f, z), BasicVector<2u, float>(repeat.x(), 0.0f));
    } else {
        glNormal3f(0.0f, 1.0f, 0.0f);
        emitCorner(BasicVector<3u, float>(-x, 0.0f, -z), BasicVector<2u, float>(repeat.x(), repeat.y()));
        emitCorner(BasicVector<3u, float>(-x, 0.0f, z), BasicVector<2u, float>(repeat.x(), 0.0f));
        emitCorner(BasicVector<3u, float>(x, 0.0f, z), BasicVector<2u, float>(0.0f, 0.0f));
        emitCorner(BasicVector<3u, float>(x, 0.0f, -z), BasicVector<2u, float>(0.0f, repeat.y()));
    }
    glEnd();
}

void Scene3D::drawCylinder(unsigned int texture, float radius, float height, int slices,
                           int stacks)
{
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, texture);
    // Both radii are twice radius, so radius 5 gives a cylinder of radius 10. GLU builds it along
    // +z from 0 to height.
    gluCylinder(quadric, 2.0f * radius, 2.0f * radius, height, slices, stacks);
    glPopMatrix();
}

void Scene3D::drawCylinderWithIntPos(unsigned int texture, BasicVector<2u, int> const& position,
                                     float angle, float radius, float height, int slices,
                                     int stacks)
{
    glPushMatrix();
    glTranslatef(static_cast<float>(position.x()), static_cast<float>(position.y()), 0.0f);
    // The quadric's axis (+z) becomes +y: the cylinder stands upright.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    // This turn is about local y, which the tilt has laid along -z, so angle leans the cylinder
    // within the x-y plane.
    glRotatef(-angle, 0.0f, 1.0f, 0.0f);
    // Shifting by half the height along the axis centres the cylinder on position.
    glTranslatef(0.0f, 0.0f, -height / 2.0f);
    glBindTexture(GL_TEXTURE_2D, texture);
    gluCylinder(quadric, 2.0f * radius, 2.0f * radius, height, slices, stacks);
    glPopMatrix();
}

void Scene3D::drawFaceWithIntPos(unsigned int texture, AdvancedBox const& box, bool flipX,
                                 bool flipY)
{
    float const fx = flipX ? 1.0f : 0.0f;
    float const gy = flipY ? 0.0f : 1.0f;
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    // Without flips, corner 1 takes (0, 1), corner 0 (1, 1), corner 3 (1, 0) and corner 2 (0, 0).
    // Each flip replaces s or t by 1 minus itself.
    emitIntCorner(box.corners[1], 0.0f, fx, gy);
    emitIntCorner(box.corners[0], 0.0f, 1.0f - fx, gy);
    emitIntCorner(box.corners[3], 0.0f, 1.0f - fx, 1.0f - gy);
    emitIntCorner(box.corners[2], 0.0f, fx, 1.0f - gy);
    glEnd();
}

void Scene3D::drawCube5FacesWithIntPos(unsigned int frontTexture, unsigned int sideTextureA,
                                       unsigned int sideTextureB, AdvancedBox const& box,
                                       int halfDepth)
{
    BasicVector<2u, int> const* const c = box.corners;
    float const h = static_cast<float>(halfDepth);
    // The depth vector spans the full thickness, from z = -halfDepth to +halfDepth.
    BasicVector<3u, float> const k(0.0f, 0.0f, 2.0f * h);
    unsigned int const textures[3] = {sideTextureA, sideTextureB, frontTexture};

    glEnable(GL_TEXTURE_2D);
    for (int r = 0; r < NB_SLAB_QUADS; ++r) {
        SlabQuad const& quad = slabQuads[r];
        unsigned int const texture = textures[quad.texture];
        // As in drawBox_, a batch is reopened only when the texture changes, so equal side
        // textures also share one.
        if (r == 0 || texture != textures[slabQuads[r - 1].texture]) {
            if (r > 0)
                glEnd();
            glBindTexture(GL_TEXTURE_2D, texture);
            glBegin(GL_QUADS);
        }
        if (lighting && quad.normal == SLAB_NORMAL_FRONT) {
            glNormal3f(0.0f, 0.0f, 1.0f);
        } else if (lighting) {
            BasicVector<3u, float> const edge = flatEdge(c[quad.edgeFrom], c[quad.edgeTo]);
            // Side normals are edge and depth cross products. They are not normalised here and are
            // sent only while lighting is on.
            emitNormal(quad.normal == SLAB_NORMAL_EDGE_CROSS_DEPTH ? Core::crossProduct(edge, k)
                                                                   : Core::crossProduct(k, edge));
        }
        for (SlabCorner const& corner : quad.corners)
            emitIntCorner(c[corner.corner], corner.zSign * h, corner.s, corner.t);
    }
    glEnd();
}

// ---- triangles and segments ----

void Scene3D::drawTriangles(std::vector<BasicVector<3u, float>> const& vertices, int texture,
                            float scale)
{
    startDrawingTriangles(texture);
    drawTriangles_requireStartDrawing(vertices, scale);
    stopDrawingTriangles();
}

void Scene3D::startDrawingTriangles(int texture)
{
    // A negative texture draws untextured, and stopDrawingTriangles turns texturing back on either
    // way.
    if (texture < 0)
        glDisable(GL_TEXTURE_2D);
    else
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glBegin(GL_TRIANGLES);
}

void Scene3D::stopDrawingTriangles()
{
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void Scene3D::drawTriangles_requireStartDrawing(
    std::vector<BasicVector<3u, float>> const& vertices, float scale)
{
    static float const cycle[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Each vertex i takes texture coordinates by i mod 3, so each whole triangle gets (0, 0),
        // (1, 0), (1, 1). The count restarts at 0 on each call.
        glTexCoord2f(cycle[i % 3][0], cycle[i % 3][1]);
        BasicVector<3u, float> const v = vertices[i] * scale;
        glVertex3f(v.x(), v.y(), v.z());
    }
}

void Scene3D::draw3DSegment(BasicVector<3u, float> const& a, BasicVector<3u, float> const& b)
{
    // The texturing state is read first and restored afterwards, so the segment leaves it as
    // found.
    bool const textured = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    glVertex3f(a.x(), a.y(), a.z());
    glVertex3f(b.x(), b.y(), b.z());
    glEnd();
    if (textured)
        glEnable(GL_TEXTURE_2D);
}

// ---- render to texture ----

void Scene3D::startRenderToTexture(int size)
{
    sizeRenderToTexture = size;
    // The camera view is built first. The square viewport and an aspect-1 projection then replace
    // the window's, while the modelview is kept.
    updateCamera();
    deviceManager->clearBackground(BasicVector<4u, unsigned char>(0, 0, 0, 0));
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fov, 1.0, 0.1, farDistance);
    glMatrixMode(GL_MODELVIEW);
    // Later reads, including the copy in stopRenderToTexture, come from the back buffer just
    // drawn.
    glReadBuffer(GL_BACK_LEFT);
}

void Scene3D::stopRenderToTexture(unsigned int texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFlush();
    // Copies the square from the lower-left corner of the read buffer into level 0 as RGBA, then
    // gives the viewport back to the whole window. The projection stays square until it is
    // rebuilt.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, sizeRenderToTexture, sizeRenderToTexture, 0);
    BasicVector<2u, int> const& window = deviceManager->getWindowRealSize();
    glViewport(0, 0, window.width(), window.height());
}
