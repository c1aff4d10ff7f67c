// Start-up of the demo game: the program spawned afresh per iteration, its
// script drawing one frame and quitting at once (one device and one world
// per process), against a bare freeglut program that opens the same window
// and swaps once. Run under a display.
#include "BenchGame.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

std::string const& gameFolder()
{
    static benchgame::DemoFolder const demo;
    static std::string const folder = [] {
        std::string const path = demo.getPath();
        // The demo world and pictures, with a script that ends after its
        // first drawn frame.
        std::ofstream(path + "/world.lua") << R"LUA(
function lua_getNbObjects() return 3 end
function lua_load_0() end function lua_manage_0() end function lua_draw_0() end function lua_unload_0() end
function lua_load_1() end function lua_manage_1() end function lua_draw_1() end function lua_unload_1() end
function lua_load_2() end function lua_manage_2() end function lua_draw_2() end function lua_unload_2() end
function lua_onInitGame() end
function lua_onUninitGame() end
function lua_loop() clearBackground() draw3DWorld() draw2DWorld() quitGame() end
)LUA";
        return path;
    }();
    return folder;
}

void gameStartUp(benchmark::State& state)
{
    std::string const program = benchgame::buildProgram("Application");
    for (auto _ : state)
        if (benchgame::runQuietly({program}, gameFolder()) != 0)
            state.SkipWithError("the game did not end with status 0");
}

void bareWindow(benchmark::State& state)
{
    std::string const self = std::filesystem::canonical("/proc/self/exe").string();
    for (auto _ : state)
        if (benchgame::runQuietly({self, "--bare-window"}, "/tmp") != 0)
            state.SkipWithError("the bare window program failed");
}

// The bare program: the game's window, one buffer swap.
int bareWindowMain(char* programPath)
{
    int argc = 1;
    char* argv[] = {programPath, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowSize(800, 600);
    glutCreateWindow("");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    glFinish();
    return 0;
}

}

BENCHMARK(gameStartUp)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(bareWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--bare-window")
        return bareWindowMain(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
