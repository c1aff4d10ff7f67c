/*
 * Both creation calls go through start_, which builds the attributes, detaches the thread when
 * asked, and ends the program if creation fails. Joining and sleeping pass straight through to
 * pthread and the installed time source.
 */
#include "Thread.h"

#include "ErrorsManager.h"
#include "TimeSource.h"

void Thread::createThread(void* (*parFunction)(void*), void* parArgument)
{
    start_(parFunction, parArgument, true);
}

pthread_t Thread::createJoinableThread(void* (*parFunction)(void*), void* parArgument)
{
    return start_(parFunction, parArgument, false);
}

void Thread::joinThread(pthread_t parThread)
{
    pthread_join(parThread, nullptr);
}

void Thread::uSleep(int parMicroseconds)
{
    // Zero and negative values are never passed to the time source.
    if (parMicroseconds > 0)
        TimeSource::current().sleepMicroseconds(parMicroseconds);
}

pthread_t Thread::start_(void* (*parFunction)(void*), void* parArgument, bool parDetached)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        FATAL_ERROR("error during arguments initialisation (pthread_attr).");
    // A thread nobody joins is detached, so its resources go back when it ends.
    if (parDetached)
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int const created = pthread_create(&thread, &attributes, parFunction, parArgument);
    // Under POSIX the attributes can be destroyed as soon as the thread exists; this doesn't
    // affect the thread.
    pthread_attr_destroy(&attributes);
    if (created != 0)
        FATAL_ERROR("error during the creation of the new thread.");
    return thread;
}
