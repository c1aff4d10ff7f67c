#include "NetworkThread.h"

#include "ErrorsManager.h"
#include "Network.h"
#include "NetworkLimits.h"
#include "Thread.h"

#include <atomic>
#include <iostream>
#include <pthread.h>

namespace {
// One state for the request, changed in one atomic step each time, so that
// every observer sees a page in process from the launch until it is taken.
// Only the owner moves it out of IDLE and ARRIVED, only the thread out of
// PENDING. The hand-over: the owner writes page and postArguments before it
// stores PENDING; the thread writes result before it stores ARRIVED.
enum RequestState { IDLE, PENDING, ARRIVED };
std::atomic<bool> uniqueInstance{false};
std::atomic<RequestState> requestState{IDLE};
std::string* result = nullptr;
// Never destroyed: a fatal report exits the process, running the static
// destructors, while the thread may still be reading these.
std::string& page = *new std::string();
Connection::PostArgumentList& postArguments = *new Connection::PostArgumentList();
std::string& hostName = *new std::string();
int port = 0;
int sleepTimeMs = 100; // microseconds, despite the name: handed to Thread::uSleep
bool verbose = false;
Network* network = nullptr; // lent by the owner
pthread_t fetchThread;
std::atomic<void (*)()> stateChangeHook{nullptr};

void stateChanged()
{
    if (void (*const hook)() = stateChangeHook)
        hook();
}

void* fetchLoop(void*)
{
    while (uniqueInstance) {
        Thread::uSleep(sleepTimeMs);
        if (requestState != PENDING)
            continue;
        Connection* const connection =
            network->createConnection(hostName.c_str(), false, port, false, verbose);
        if (connection != nullptr) {
            connection->connectToServer();
            result = connection->getHTTPPage(page.c_str(), &postArguments, false);
            connection->unconnect();
            delete connection;
        }
        requestState = ARRIVED;
        stateChanged();
    }
    return nullptr;
}
}

NetworkThread::NetworkThread(Network* parNetwork, char const* parHostName, int parPort,
                             int parSleepTime, bool parVerbose)
{
    ASSERT_ALWAYS_MSG(!uniqueInstance, "NetworkThread: another instance of the class was created");
    network = parNetwork;
    hostName = parHostName;
    port = parPort;
    sleepTimeMs = parSleepTime;
    verbose = parVerbose;
    uniqueInstance = true;
    fetchThread = Thread::createJoinableThread(fetchLoop, nullptr);
}

NetworkThread::~NetworkThread()
{
    if (verbose)
        std::cout << "Closing NetworkThread ..." << std::flush;
    while (requestState == PENDING)
        Thread::uSleep(NetworkLimits::DESTRUCTION_POLL_MICROSECONDS);
    uniqueInstance = false;
    // Once joined, the thread has published everything it fetched, and a new
    // instance can't meet it.
    Thread::joinThread(fetchThread);
    if (requestState == ARRIVED) {
        std::string* const lastPage = getLastWebPage();
        ASSERT_ALWAYS(lastPage != NULL);
        delete lastPage;
    }
    if (verbose)
        std::cout << "done." << std::endl;
}

void NetworkThread::launchWebPageRequest(char const* parPage,
                                         Connection::PostArgumentList* parPostArguments)
{
    bool const isPageRequired = requestState == PENDING;
    ASSERT_ALWAYS_MSG(!isPageRequired, "NetworkThread: another page has already been requested");
    page = parPage;
    postArguments = *parPostArguments;
    // Drop an arrived page nobody took, so that neither it leaks nor a failed
    // fetch hands it over as its own.
    delete result;
    result = nullptr;
    requestState = PENDING;
}

bool NetworkThread::isThereWebPageInProcess() const
{
    return requestState != IDLE;
}

bool NetworkThread::hasWebPageArrived() const
{
    return requestState == ARRIVED;
}

std::string* NetworkThread::getLastWebPage()
{
    bool const isWebPageArrived = requestState == ARRIVED;
    ASSERT_ALWAYS_MSG(isWebPageArrived, "NetworkThread: page has not already arrived");
    std::string* const lastPage = result;
    result = nullptr;
    requestState = IDLE;
    return lastPage;
}

void NetworkThread::setStateChangeHook(void (*parHook)())
{
    stateChangeHook = parHook;
}
