/*
 * Keeps the single device in the global deviceManager. newInstance creates it only when none
 * exists, and deleteInstance destroys it and sets the pointer back to null, so a later newInstance
 * can succeed.
 */
#include "DeviceManager.h"

#include "ErrorsManager.h"

#include <cstddef>

DeviceManager* deviceManager = NULL;

DeviceManager::DeviceManager(std::string const& programPath, std::string const& title,
                             int width, int height, bool fullscreen)
{
    // GLManager's init receives these settings, with the title passed as a C string.
    init(programPath, title.c_str(), width, height, fullscreen);
}

DeviceManager::~DeviceManager()
{
}

void DeviceManager::newInstance(std::string programPath, std::string title, int width,
                                int height, bool fullscreen)
{
    ASSERT_ALWAYS(deviceManager == NULL);
    deviceManager = new DeviceManager(programPath, title, width, height, fullscreen);
}

void DeviceManager::deleteInstance()
{
    ASSERT_ALWAYS(deviceManager != NULL);
    delete deviceManager;
    deviceManager = NULL;
}
