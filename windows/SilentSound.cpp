// Stands in for the OpenAL back end in Windows builds made without OpenAL,
// which only a build asked to be silent is (KELVANE_WINDOWS_SILENT_SOUND):
// every sound is silent, so the game still builds and runs, without audio.
#include "ErrorsManager.h"
#include "Sound_OpenAL.h"

Sound_OpenAL::Sound_OpenAL(unsigned int parBuffer, unsigned int parSource)
    : buffer(parBuffer), source(parSource)
{
}

Sound_OpenAL::~Sound_OpenAL() {}

void Sound_OpenAL::play(bool) {}

void Sound_OpenAL::setVolume(unsigned char) {}

bool Sound_OpenAL::isPlaying()
{
    return false;
}

void initSound_OpenAL(int, char**) {}

void deinitSound_OpenAL() {}

Sound_OpenAL* loadSoundFromFile_OpenAL(char const* filename)
{
    ASSERT_ALWAYS(filename != NULL);
    return new Sound_OpenAL(0, 0);
}
