// A sound effect as the game sees it: played on demand, at most once at a
// time. Sounds belong to the SoundManager; users never delete them.
#ifndef KELVANE_SOUND_ABSTRACT_H
#define KELVANE_SOUND_ABSTRACT_H

class Sound_Abstract {
public:
    Sound_Abstract() {}
    Sound_Abstract(Sound_Abstract const&) = delete;
    Sound_Abstract& operator=(Sound_Abstract const&) = delete;

    // Starts the sound, from its beginning when it is already playing. With
    // wait, returns only once it has stopped.
    virtual void play(bool wait) = 0;
    // 0 (farthest) to 255 (nearest).
    virtual void setVolume(unsigned char volume) = 0;
    virtual bool isPlaying() = 0;
    virtual ~Sound_Abstract() {}
};

#endif
