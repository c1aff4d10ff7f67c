#include "NetworkThread.h"

#include "ErrorsManager.h"
#include "Network.h"
#include "NetworkLimits.h"
#include "Thread.h"

#include <atomic>
#include <iostream>
#include <pthread.h>

namespace {
// The hand-over: the owner writes page and postArguments before it sets
// isPageRequired; the thread writes result before it sets isWebPageArrived.
std::atomic<bool> uniqueInstance{false};
std::atomic<bool> isPageRequired{false};
std::atomic<bool> isWebPageArrived{false};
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

void* fetchLoop(void*)
{
    while (uniqueInstance) {
        Thread::uSleep(sleepTimeMs);
        if (!isPageRequired)
            continue;
        Connection* const connection =
            network->createConnection(hostName.c_str(), false, port, false, verbose);
        if (connection != nullptr) {
            connection->connectToServer();
            result = connection->getHTTPPage(page.c_str(), &postArguments, false);
            connection->unconnect();
            delete connection;
        }
        isPageRequired = false;
        isWebPageArrived = true;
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
    while (isPageRequired)
        Thread::uSleep(NetworkLimits::DESTRUCTION_POLL_MICROSECONDS);
    uniqueInstance = false;
    // Once joined, the thread has published everything it fetched, and a new
    // instance can't meet it.
    Thread::joinThread(fetchThread);
    if (isWebPageArrived) {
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
    ASSERT_ALWAYS_MSG(!isPageRequired, "NetworkThread: another page has already been requested");
    page = parPage;
    postArguments = *parPostArguments;
    isWebPageArrived = false;
    // Drop an arrived page nobody took, so that neither it leaks nor a failed
    // fetch hands it over as its own.
    delete result;
    result = nullptr;
    isPageRequired = true;
}

bool NetworkThread::isThereWebPageInProcess() const
{
    return isPageRequired || isWebPageArrived;
}

bool NetworkThread::hasWebPageArrived() const
{
    return isWebPageArrived;
}

std::string* NetworkThread::getLastWebPage()
{
    ASSERT_ALWAYS_MSG(isWebPageArrived, "NetworkThread: page has not already arrived");
    std::string* const lastPage = result;
    result = nullptr;
    isWebPageArrived = false;
    return lastPage;
}
