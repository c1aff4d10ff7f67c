// The game's whole life, from the command line to the exit status: builds the
// game manager, runs its frames while it keeps running, then destroys it.
// Owns nothing beyond that one call.
#ifndef KELVANE_APPLICATION_H
#define KELVANE_APPLICATION_H

#include <string>
#include <vector>

class Application {
public:
    Application();

    // Returns 0 once the game has ended and shut down.
    int run(std::string programPath);

    // The program path of an argument list: its first element, or an empty
    // path for a process started without any argument.
    static std::string getProgramPath(std::vector<std::string> const& arguments);
};

#endif
