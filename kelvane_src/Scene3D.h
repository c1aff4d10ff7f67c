// The single 3D drawing context: perspective projection, the camera and its
// placement modes, eight light slots, fog, the 3D primitives (boxes, faces,
// planes, cylinders, sprite shapes, triangle lists, segments) and render to
// texture. Owns its GLU quadric; owned by the device. Everything but the
// static helpers needs a current GL context.
#ifndef KELVANE_SCENE3D_H
#define KELVANE_SCENE3D_H

#include "BasicVector.h"
#include "Boxes.h"
#include "Camera.h"

#include <cstdint>
#include <vector>

class Object3D;
struct GLUquadric;

class Scene3D {
public:
    static constexpr int NB_LIGHTS = 8;

    Scene3D();
    ~Scene3D();
    Scene3D(Scene3D const&) = delete;
    Scene3D& operator=(Scene3D const&) = delete;

    // ---- mode ----
    void setFOV(float degrees);
    float getFOV() const;
    // Vertical field of view times the 2D view's width over its height.
    float getHorizontalFOV() const;
    void set3DMode();
    void setLighting(bool parLighting);
    void setWireframeMode(bool wireframe);

    // ---- camera and placement ----
    // Loads the projection and the camera view, remembers the view for
    // setPosition, and sends the enabled lights in world coordinates.
    void updateCamera();
    // Puts the camera distance units behind target along its viewing
    // direction, then updateCamera().
    void updateCameraLookAtMode(BasicVector<3u, float> const& target, float distance);
    // Moves the camera angles part of the way toward targetRotation, the part
    // growing with the last frame period. The third component must be 0.
    void setSlowlyCameraAngle(BasicVector<3u, float> targetRotation);
    // One degree of turn per pixel moved since the last call, when turn is
    // set; the position is remembered in every case.
    void injectMouseMotionForCameraAngle(BasicVector<2u, int> const& mousePosition, bool turn);
    // Places the next drawings at world position p, whatever the current
    // transform.
    void setPosition(BasicVector<3u, float> const& p);
    void movePosition(BasicVector<3u, float> const& v);
    void rotatePosition(float ax, float ay, float az);
    void pushPosition();
    void popPosition();
    // Not supported: ends the program.
    void updateCameraSyncronisedWith2D(BasicVector<2u, int> const& size);

    // The eased rotation of setSlowlyCameraAngle for a given frame period.
    static BasicVector<3u, float> getEasedRotation(BasicVector<3u, float> const& current,
                                                   BasicVector<3u, float> const& target,
                                                   int64_t framePeriodMicroseconds);

    // ---- lights and fog ----
    // Slot id from 0 to 7; any other id is ignored. The light's parameters
    // and position reach GL at the next updateCamera. A distance of 0 or
    // less means no attenuation.
    void configureLight(int id, bool enabled, BasicVector<3u, float> const& position,
                        float distance);
    void setFogEnable(float maxDistance, BasicVector<4u, unsigned char> const& color,
                      bool exponential);
    void setFogDisable();
    bool isFogEnabled() const;
    float getFogMaxDistance() const;
    // Scales the last fog range by b / a.
    void adjustFog(float a, float b);

    // ---- GL wrappers ----
    unsigned int generateNewTexture();
    // Opened in compile-and-execute mode.
    unsigned int createAndBeginDrawList();
    void endDrawList();
    void callDrawList(unsigned int list);
    void removeDrawList(unsigned int list);

    // ---- debug camera ----
    void injectKeyForDebug(unsigned char key);
    void injectKeyForDebugCollision(unsigned char key, Object3D* obstacle);
    void injectKeyForDebugFPSCollision(unsigned char key, Object3D* obstacle);
    // Returns 1 when the camera fell by 3 units, else 0.
    float updateCameraDebugFPSVisionAndManageFall(Object3D* obstacle);

    // ---- primitives ----
    // Faces are numbered 0 +Y (top), 1 -Y (bottom), 2 +Z (front), 3 -Z
    // (back), 4 -X (left), 5 +X (right). Boxes are centred on the current
    // origin. A null texture list draws the outlines in the current colour.
    void drawCube(BasicVector<3u, float> const& size, unsigned int const* textures,
                  BasicVector<3u, float> const& repeat, bool inverted);
    void drawCube2(BasicVector<3u, float> const& size, unsigned int const* textures,
                   BasicVector<3u, float> const& repeat, bool inverted, bool strictAlpha);
    // 24 vertices and texture coordinates, four per face in face order; no
    // GL call.
    static void getVerticesAndTexCoordCube(BasicVector<3u, float>* vertices,
                                           BasicVector<2u, float>* texCoords,
                                           BasicVector<3u, float> const& repeat,
                                           BasicVector<3u, float> const& halfSize);
    // One face of the box centred at position, drawn only when it may be in
    // the horizontal field of view; texture 0 draws its outline. A face
    // outside 0 to 5 draws nothing. Returns whether it was drawn.
    bool drawCubeFace(BasicVector<3u, float> const& size, unsigned int texture,
                      BasicVector<3u, float> const& repeat, int face,
                      BasicVector<3u, float> const& position);
    // The view test of drawCubeFace on four world corners: true when a
    // corner in front of the camera lies strictly within halfAngle (radians)
    // of the viewing direction horizontally, or when the corners straddle
    // the camera plane (some more than 5 units behind, some not).
    static bool isFaceInHorizontalView(Camera const& camera,
                                       BasicVector<3u, float> const* worldCorners,
                                       float halfAngle);
    // Texture 0xFFFFFFFF keeps the current binding. The rotation is left on
    // the current transform.
    void drawPlane(BasicVector<2u, float> const& size, unsigned int texture,
                   BasicVector<2u, float> const& repeat, BasicVector<3u, float> const& rotation,
                   bool facingDown);
    void drawCylinder(unsigned int texture, float radius, float height, int slices, int stacks);
    void drawCylinderWithIntPos(unsigned int texture, BasicVector<2u, int> const& position,
                                float angle, float radius, float height, int slices, int stacks);
    void drawFaceWithIntPos(unsigned int texture, AdvancedBox const& box, bool flipX, bool flipY);
    void drawCube5FacesWithIntPos(unsigned int frontTexture, unsigned int sideTextureA,
                                  unsigned int sideTextureB, AdvancedBox const& box,
                                  int halfDepth);
    // A negative texture draws untextured; texturing is on afterwards.
    void drawTriangles(std::vector<BasicVector<3u, float>> const& vertices, int texture,
                       float scale);
    void startDrawingTriangles(int texture);
    void stopDrawingTriangles();
    void drawTriangles_requireStartDrawing(std::vector<BasicVector<3u, float>> const& vertices,
                                           float scale);
    void draw3DSegment(BasicVector<3u, float> const& a, BasicVector<3u, float> const& b);
    // Between the two calls the scene is drawn into a size x size square of
    // the back buffer, which stopRenderToTexture copies into texture.
    void startRenderToTexture(int size);
    void stopRenderToTexture(unsigned int texture);

private:
    void updateLight();
    void drawBox_(BasicVector<3u, float> const& size, unsigned int const* textures,
                  BasicVector<3u, float> const& repeat, bool inverted, int texSet);

    float fov;
    GLUquadric* quadric;
    bool lighting;
    float debugAngleY;
    BasicVector<2u, int> lastMousePosition;

public:
    // Width over height of the perspective projection; the device's resize
    // handling keeps it equal to the window's.
    float aspectRatio;

private:
    float savedModelview[16];
    float lightPosition[NB_LIGHTS][4];
    bool lightEnabled[NB_LIGHTS];
    float lightDistance[NB_LIGHTS];

public:
    float farDistance;
    Camera camera;

private:
    float fogMaxDistance;
};

#endif
