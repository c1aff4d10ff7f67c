// Starts and stops the audio back end and hands out one sound per file name,
// loading it on the first request. Owns every sound it hands out.
#ifndef KELVANE_SOUNDMANAGER_H
#define KELVANE_SOUNDMANAGER_H

#include "Sound_Abstract.h"

#include <map>
#include <string>

class SoundManager {
public:
    explicit SoundManager(std::string const& programName);
    // Deletes every sound, then closes the back end.
    ~SoundManager();
    SoundManager(SoundManager const&) = delete;
    SoundManager& operator=(SoundManager const&) = delete;

    // The sound for this exact name, never null; a file that can't be loaded
    // gives a silent sound.
    Sound_Abstract* getSound(char const* filename);

private:
    std::map<std::string, Sound_Abstract*> sounds;
};

#endif
