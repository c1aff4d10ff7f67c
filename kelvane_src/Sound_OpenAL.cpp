/*
 * Each sound holds one OpenAL buffer and one source. The loader makes the source, fills the buffer
 * from the data pack or the disk, and attaches it. Volume is simulated by moving the source along
 * x, away from a listener at the origin.
 */
#include "Sound_OpenAL.h"

#include "DataPack.h"
#include "ErrorsManager.h"
#include "Utils.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstdlib>

Sound_OpenAL::Sound_OpenAL(unsigned int buffer, unsigned int source) : buffer(buffer), source(source)
{
}

Sound_OpenAL::~Sound_OpenAL()
{
    // The checks skip names left at 0 when no device existed.
    if (alIsSource(source))
        alDeleteSources(1, &source);
    if (alIsBuffer(buffer))
        alDeleteBuffers(1, &buffer);
}

void Sound_OpenAL::play(bool wait)
{
    alSourcePlay(source);
    if (!wait)
        return;
    ALint state;
    do {
        // Without a device the query writes nothing: count that as stopped.
        state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        Utils::sleepMs(10);
    } while (state != AL_STOPPED);
}

void Sound_OpenAL::setVolume(unsigned char volume)
{
    // Volume sets the distance: 255 gives x = 2000000 and 0 gives 2025500, so louder means nearer.
    alSource3f(source, AL_POSITION, static_cast<ALfloat>(2025500 - 100 * volume), 0.0f, 0.0f);
}

bool Sound_OpenAL::isPlaying()
{
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // AL_INITIAL means the source was never started.
    return state != AL_STOPPED && state != AL_INITIAL;
}

void initSound_OpenAL(int argc, char** argv)
{
    alutInit(&argc, argv);
}

void deinitSound_OpenAL()
{
    alutExit();
}

Sound_OpenAL* loadSoundFromFile_OpenAL(char const* filename)
{
    ASSERT_ALWAYS(filename != NULL);
    // Names stay 0 when there is no device to make them.
    ALuint source = 0;
    alGenSources(1, &source);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);

    ALuint buffer = AL_NONE;
    DataPack* const pack = DataPack::defaultDataPack;
    if (pack != NULL) {
        unsigned long size = 0;
        FILE* fileDesc = pack->getFileDescriptor(filename, size, false);
        ASSERT_ALWAYS_MSG(fileDesc != NULL, "Sound missing in datapack");
        // At least one byte, so an empty entry still gets a buffer to read into.
        void* data = std::malloc(size > 0 ? size : 1);
        if (data != NULL) {
            size_t const got = std::fread(data, 1, size, fileDesc);
            // Only the bytes actually read are decoded.
            buffer = alutCreateBufferFromFileImage(data, static_cast<ALsizei>(got));
            std::free(data);
        }
    } else {
        buffer = alutCreateBufferFromFile(filename);
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    return new Sound_OpenAL(buffer, source);
}
