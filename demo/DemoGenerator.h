// The demo game's data folder: the table of every file the game reads, each
// with the code that computes it, and the writing of the whole folder. A new
// file of the demo is one more entry of the table.
#ifndef KELVANE_DEMO_DEMOGENERATOR_H
#define KELVANE_DEMO_DEMOGENERATOR_H

#include <functional>
#include <string>
#include <vector>

class DemoGenerator {
public:
    struct Asset {
        std::string name; // path relative to the game's working folder
        std::function<bool(std::string const& path)> write;
    };

    // In writing order.
    static std::vector<Asset> const& getAssets();
    // Writes one asset into folder, creating its subfolders; false (with a
    // line on standard error) when it can't.
    static bool writeAsset(Asset const& asset, std::string const& folder);
    // Writes every asset; stops at the first failure.
    static bool writeAll(std::string const& folder);
};

#endif
