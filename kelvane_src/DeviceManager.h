// The type of the device singleton, reached through deviceManager.
#ifndef KELVANE_DEVICEMANAGER_H
#define KELVANE_DEVICEMANAGER_H

#include "GLManager.h"

#include <string>

class DeviceManager : public GLManager {
public:
    // Creates the device and opens its window; a second device is fatal.
    static void newInstance(std::string programPath, std::string title, int width, int height,
                            bool fullscreen);
    // Destroys the device; fatal without one.
    static void deleteInstance();

    ~DeviceManager() override;

private:
    DeviceManager(std::string const& programPath, std::string const& title, int width,
                  int height, bool fullscreen);
};

// The one device, null outside newInstance/deleteInstance.
extern DeviceManager* deviceManager;

#endif
