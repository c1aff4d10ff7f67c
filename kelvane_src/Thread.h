// Starting POSIX threads and pausing the calling one: the networking module's
// only way to run work in the background. Owns nothing once a call returns.
#ifndef KELVANE_THREAD_H
#define KELVANE_THREAD_H

#include <pthread.h>

class Thread {
public:
    // Starts function(argument) on a new detached thread and returns at once;
    // nothing waits for it.
    static void createThread(void* (*parFunction)(void*), void* parArgument);
    // Same, for a thread its owner waits for with joinThread (exactly once).
    static pthread_t createJoinableThread(void* (*parFunction)(void*), void* parArgument);
    static void joinThread(pthread_t parThread);
    // Suspends the calling thread through the engine's time source (the
    // machine's by default); 0 or less returns at once.
    static void uSleep(int parMicroseconds);

private:
    static pthread_t start_(void* (*parFunction)(void*), void* parArgument, bool parDetached);
};

#endif
