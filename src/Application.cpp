/*
 * Runs the game: a LuaManager built from the program path runs frames until it stops running and
 * is destroyed when run returns.
 */
#include "Application.h"

#include "LuaManager.h"

Application::Application()
{
}

int Application::run(std::string programPath)
{
    LuaManager manager(programPath);
    while (manager.isRunning())
        manager.manageAndDraw();
    return 0;
}

std::string Application::getProgramPath(std::vector<std::string> const& arguments)
{
    return arguments.empty() ? std::string() : arguments[0];
}
