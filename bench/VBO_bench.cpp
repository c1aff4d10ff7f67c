// Draws one set of textured quads (a terrain of cube tops over a few
// textures, as a world region holds them) through the engine's per-texture
// batches and as one bare vertex buffer with a single draw call; then many
// small batches of one cube each, mostly off-screen, so that submitting the
// draws costs more than rasterising them: the engine's batches against as
// many bare buffers drawn with the least state change. All are timed from
// the start of the draw to the end of glFinish. Runs under X (Xvfb): it
// opens its own device.
#define GL_GLEXT_PROTOTYPES
#include "Colors.h"
#include "DeviceManager.h"
#include "Scene3D.h"
#include "VBO.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

int const GRID = 200; // GRID x GRID quads
int const NB_TEXTURES = 6;
// Share of the quads per texture, in percent: mostly one ground texture.
int const textureShare[NB_TEXTURES] = {50, 20, 15, 8, 5, 2};

struct Terrain {
    std::vector<Float3> vertices; // 4 per quad
    std::vector<Float2> texCoords;
    std::vector<int> quadTexture; // index into textures
    unsigned int textures[NB_TEXTURES];
};

uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

unsigned int noiseTexture(uint32_t& state, int base)
{
    std::vector<unsigned char> pixels(16 * 16 * 3);
    for (unsigned char& p : pixels)
        p = static_cast<unsigned char>(base + static_cast<int>(nextRandom(state) % 64));
    return GLManager::loadTexture(16, 16, pixels.data(), false);
}

Terrain makeTerrain()
{
    Terrain terrain;
    uint32_t state = 12345u;
    for (int t = 0; t < NB_TEXTURES; ++t)
        terrain.textures[t] = noiseTexture(state, 30 * t);
    for (int i = 0; i < GRID; ++i) {
        for (int j = 0; j < GRID; ++j) {
            float const x = static_cast<float>(i - GRID / 2) * 10.0f;
            float const z = static_cast<float>(j - GRID) * 10.0f;
            float const y = static_cast<float>(nextRandom(state) % 3) * 10.0f - 40.0f;
            Float3 const corners[4] = {{x, y, z}, {x, y, z + 10.0f}, {x + 10.0f, y, z + 10.0f},
                                       {x + 10.0f, y, z}};
            Float2 const tex[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            for (int c = 0; c < 4; ++c) {
                terrain.vertices.push_back(corners[c]);
                terrain.texCoords.push_back(tex[c]);
            }
            int pick = static_cast<int>(nextRandom(state) % 100);
            int texture = 0;
            while (pick >= textureShare[texture]) {
                pick -= textureShare[texture];
                ++texture;
            }
            terrain.quadTexture.push_back(texture);
        }
    }
    return terrain;
}

Terrain const& terrain()
{
    static Terrain const made = makeTerrain();
    return made;
}

void beginFrame()
{
    Scene3D* const scene = deviceManager->getScene3D();
    scene->camera.setPosition(0.0f, 40.0f, 0.0f);
    scene->camera.setRotation(Float3(-20.0f, 0.0f, 0.0f));
    scene->updateCamera();
    deviceManager->clearBackground(colorBlack);
    deviceManager->setColor(colorWhite);
    scene->setPosition(Float3(0.0f, 0.0f, 0.0f));
    glFinish();
}

// The engine's path: the region batch of every quad, per texture.
class EngineDraw {
public:
    EngineDraw()
    {
        Terrain const& t = terrain();
        for (size_t q = 0; q < t.quadTexture.size(); ++q) {
            Float3 vertices[4];
            Float2 texCoords[4];
            for (size_t c = 0; c < 4; ++c) {
                vertices[c] = t.vertices[4 * q + c];
                texCoords[c] = t.texCoords[4 * q + c];
            }
            batch.addQuad(vertices, texCoords, static_cast<int>(t.textures[t.quadTexture[q]]));
        }
        batch.setTextureDisplayedAtLast(static_cast<int>(t.textures[NB_TEXTURES - 1]));
        batch.finalize();
    }
    void operator()() const { batch.draw(); }
    size_t drawCalls() const { return batch.getVBOs().size(); }

private:
    EnhancedVBO batch;
};

// The bare path: one buffer pair of every quad, one texture, one draw call.
class BareDraw {
public:
    BareDraw()
        : buffers(), count(static_cast<GLsizei>(terrain().vertices.size())),
          texture(terrain().textures[0])
    {
        Terrain const& t = terrain();
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(t.vertices.size() * sizeof(Float3)),
                     t.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(t.texCoords.size() * sizeof(Float2)),
                     t.texCoords.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~BareDraw() { glDeleteBuffers(2, buffers); }
    BareDraw(BareDraw const&) = delete;
    BareDraw& operator=(BareDraw const&) = delete;
    void operator()() const
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawArrays(GL_QUADS, 0, count);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

private:
    GLuint buffers[2];
    GLsizei count;
    unsigned int texture;
};

// Seconds from the start of the draw to the end of glFinish, on a cleared
// frame.
template <typename Draw>
double timeOneDraw(Draw const& draw)
{
    beginFrame();
    auto const start = std::chrono::steady_clock::now();
    draw();
    glFinish();
    auto const end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void BM_EnginePerTextureBatches(benchmark::State& state)
{
    EngineDraw const draw;
    for (auto _ : state)
        state.SetIterationTime(timeOneDraw(draw));
    state.counters["draw calls"] = static_cast<double>(draw.drawCalls());
    state.counters["quads"] = static_cast<double>(terrain().quadTexture.size());
}

void BM_BareSingleBuffer(benchmark::State& state)
{
    BareDraw const draw;
    for (auto _ : state)
        state.SetIterationTime(timeOneDraw(draw));
    state.counters["draw calls"] = 1;
    state.counters["quads"] = static_cast<double>(terrain().quadTexture.size());
}

// Both paths in turn within each iteration, first one then the other, so
// that a machine whose load drifts weighs on both alike. The iteration time
// is the engine's. Answers the total seconds of the engine and of the bare
// path.
template <typename Engine, typename Bare>
std::pair<double, double> timePaired(benchmark::State& state, Engine const& engine, Bare const& bare)
{
    double engineTotal = 0.0;
    double bareTotal = 0.0;
    bool engineFirst = true;
    for (auto _ : state) {
        double engineTime = 0.0;
        if (engineFirst) {
            engineTime = timeOneDraw(engine);
            bareTotal += timeOneDraw(bare);
        } else {
            bareTotal += timeOneDraw(bare);
            engineTime = timeOneDraw(engine);
        }
        engineFirst = !engineFirst;
        engineTotal += engineTime;
        state.SetIterationTime(engineTime);
    }
    return std::make_pair(engineTotal, bareTotal);
}

// "bare ms": the bare draw's mean; "ratio": engine over bare.
void BM_PairedEngineOverBare(benchmark::State& state)
{
    EngineDraw const engine;
    BareDraw const bare;
    std::pair<double, double> const totals = timePaired(state, engine, bare);
    state.counters["bare ms"] = 1000.0 * totals.second / static_cast<double>(state.iterations());
    state.counters["ratio"] = totals.first / totals.second;
}

// ---- many small batches -------------------------------------------------

// One cube of edge 10 per batch, on a grid; nine in ten lie behind the
// camera, the others in view far ahead.
std::vector<Float3> smallCubeVertices(int index)
{
    int const column = index % 40, row = index / 40;
    bool const inView = index % 10 == 0;
    Float3 const centre(static_cast<float>(column - 20) * 20.0f, 0.0f,
                        inView ? -400.0f - static_cast<float>(row) * 20.0f : 200.0f + static_cast<float>(row) * 20.0f);
    Float3 vertices[24];
    Float2 texCoords[24];
    Scene3D::getVerticesAndTexCoordCube(vertices, texCoords, Float3(1.0f, 1.0f, 1.0f), Float3(5.0f, 5.0f, 5.0f));
    std::vector<Float3> moved;
    for (Float3 const& v : vertices)
        moved.push_back(v + centre);
    return moved;
}

std::vector<Float2> smallCubeTexCoords()
{
    Float3 vertices[24];
    Float2 texCoords[24];
    Scene3D::getVerticesAndTexCoordCube(vertices, texCoords, Float3(1.0f, 1.0f, 1.0f), Float3(5.0f, 5.0f, 5.0f));
    return std::vector<Float2>(texCoords, texCoords + 24);
}

// The engine's path: one region-like batch per cube, each drawn on its own.
class ManyEngineBatches {
public:
    explicit ManyEngineBatches(int count)
    {
        std::vector<Float2> texCoords = smallCubeTexCoords();
        for (int b = 0; b < count; ++b) {
            std::vector<Float3> vertices = smallCubeVertices(b);
            batches.push_back(std::make_unique<EnhancedVBO>());
            int const texture = static_cast<int>(terrain().textures[b % NB_TEXTURES]);
            for (int q = 0; q < 6; ++q)
                batches.back()->addQuad(&vertices[4 * q], &texCoords[4 * q], texture);
            batches.back()->finalize();
        }
    }
    void operator()() const
    {
        for (auto const& batch : batches)
            batch->draw();
    }

private:
    std::vector<std::unique_ptr<EnhancedVBO>> batches;
};

// The bare path: a buffer pair per cube, client arrays enabled once for all
// the draws.
class ManyBareBuffers {
public:
    explicit ManyBareBuffers(int count) : buffers(2 * std::size_t(count))
    {
        std::vector<Float2> const texCoords = smallCubeTexCoords();
        glGenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        for (int b = 0; b < count; ++b) {
            std::vector<Float3> const vertices = smallCubeVertices(b);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[2 * std::size_t(b)]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Float3)), vertices.data(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[2 * std::size_t(b) + 1]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(texCoords.size() * sizeof(Float2)),
                         texCoords.data(), GL_STATIC_DRAW);
            textures.push_back(terrain().textures[b % NB_TEXTURES]);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~ManyBareBuffers() { glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data()); }
    ManyBareBuffers(ManyBareBuffers const&) = delete;
    ManyBareBuffers& operator=(ManyBareBuffers const&) = delete;
    void operator()() const
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (std::size_t b = 0; b < textures.size(); ++b) {
            glBindBuffer(GL_ARRAY_BUFFER, buffers[2 * b]);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[2 * b + 1]);
            glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
            glBindTexture(GL_TEXTURE_2D, textures[b]);
            glDrawArrays(GL_QUADS, 0, 24);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

private:
    std::vector<GLuint> buffers;
    std::vector<unsigned int> textures;
};

// Both in turn as the paired case above. "per draw": the engine's time per
// batch; "bare per draw": the bare path's per buffer; "ratio": engine over
// bare.
void BM_PairedManySmallBatches(benchmark::State& state)
{
    int const count = static_cast<int>(state.range(0));
    ManyEngineBatches const engine(count);
    ManyBareBuffers const bare(count);
    std::pair<double, double> const totals = timePaired(state, engine, bare);
    double const draws = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["draws"] = count;
    state.counters["per draw"] = benchmark::Counter(totals.first / draws);
    state.counters["bare per draw"] = benchmark::Counter(totals.second / draws);
    state.counters["ratio"] = totals.first / totals.second;
}

BENCHMARK(BM_EnginePerTextureBatches)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareSingleBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PairedEngineOverBare)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_PairedManySmallBatches)->Arg(600)->Arg(2400)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}

int main(int argc, char** argv)
{
    DeviceManager::newInstance("VBO_bench", "VBO bench", 640, 480, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeviceManager::deleteInstance();
    return 0;
}
