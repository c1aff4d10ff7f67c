// make_demo FOLDER: writes every data file of the demo game into FOLDER
// (created when missing), ready to run the game in it.
#include "DemoGenerator.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_demo FOLDER" << std::endl;
        return 2;
    }
    if (!DemoGenerator::writeAll(argv[1]))
        return 1;
    std::cout << "Demo game written into " << argv[1] << " ("
              << DemoGenerator::getAssets().size() << " files)" << std::endl;
    return 0;
}
