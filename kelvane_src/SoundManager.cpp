/*
 * Starts ALUT with a one-entry argument list and caches one sound per exact file name. Sounds are
 * deleted before ALUT closes.
 */
#include "SoundManager.h"

#include "ErrorsManager.h"
#include "Sound_OpenAL.h"

#include <vector>

SoundManager::SoundManager(std::string const& programName)
{
    // alutInit takes a writable char**, so the name is copied into a zero-ended buffer.
    std::vector<char> name(programName.begin(), programName.end());
    name.push_back('\0');
    char* argv[] = {name.data(), NULL};
    initSound_OpenAL(1, argv);
}

SoundManager::~SoundManager()
{
    for (std::map<std::string, Sound_Abstract*>::value_type& entry : sounds)
        delete entry.second;
    deinitSound_OpenAL();
}

Sound_Abstract* SoundManager::getSound(char const* filename)
{
    ASSERT_ALWAYS(filename != NULL);
    std::map<std::string, Sound_Abstract*>::iterator const found = sounds.find(filename);
    if (found != sounds.end())
        return found->second;
    // Failed loads are cached too, so a later request gets the same silent sound and never
    // retries.
    Sound_Abstract* sound = loadSoundFromFile_OpenAL(filename);
    sounds[filename] = sound;
    return sound;
}
