// Program entry: the command line becomes a list of strings, of which only
// the program path is used.
#include "Application.h"
#include "BeforeMain.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> const arguments = BeforeMain::getArgumentsFromArgv(argc, argv);
    Application application;
    return application.run(Application::getProgramPath(arguments));
}
