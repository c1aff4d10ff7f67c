// The OpenAL back end: one buffer holding the decoded file and one source
// that plays it, per sound. The device is opened and closed through ALUT.
#ifndef KELVANE_SOUND_OPENAL_H
#define KELVANE_SOUND_OPENAL_H

#include "Sound_Abstract.h"

class Sound_OpenAL : public Sound_Abstract {
public:
    // Takes ownership of both OpenAL names; 0 stands for none.
    Sound_OpenAL(unsigned int buffer, unsigned int source);
    ~Sound_OpenAL() override;

    void play(bool wait) override;
    void setVolume(unsigned char volume) override;
    bool isPlaying() override;

private:
    unsigned int buffer;
    unsigned int source;
};

// Opens the audio device; a failure leaves every sound silent.
void initSound_OpenAL(int argc, char** argv);
void deinitSound_OpenAL();
// From the default data pack when one is set (an absent entry is fatal),
// else from the disk. A file that can't be read or decoded gives a silent
// sound, without a message.
Sound_OpenAL* loadSoundFromFile_OpenAL(char const* filename);

#endif
