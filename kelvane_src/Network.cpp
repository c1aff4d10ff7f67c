#include "Network.h"

#include "ErrorsManager.h"
#include "Server.h"
#include "Utils.h"

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
int const HTTP_PORT = 80;
char const HTTP_PREFIX[] = "http://";
int const HTTP_PREFIX_LENGTH = 7;
}

Connection* Network::createConnection(char const* parHost, bool parIsIpAddress, int parPort,
                                      bool parQuitOnError, bool parVerbose)
{
    // The connection's constructor reports a failed resolution through this string instead of a
    // return value.
    std::string error;
    Connection* const connection =
        new Connection(parHost, parIsIpAddress, parPort, error, parVerbose);
    if (error.empty())
        return connection;
    if (parQuitOnError)
        FATAL_ERROR(error.c_str());
    // On failure the half-built connection is freed before null goes back.
    delete connection;
    return nullptr;
}

Server* Network::createServer(std::string* (*parHandler)(char const*), int parPort,
                              int parSleepMicroseconds, int parMaxClients, bool parVerbose)
{
    return new Server(parHandler, parPort, parSleepMicroseconds, parMaxClients, parVerbose);
}

std::string* Network::getPageFromWebServer(char const* parUrl,
                                           Connection::PostArgumentList* parPostArguments,
                                           bool parQuitOnError, bool parVerbose)
{
    int const length = static_cast<int>(std::strlen(parUrl));
    if (length < HTTP_PREFIX_LENGTH || std::strncmp(parUrl, HTTP_PREFIX, HTTP_PREFIX_LENGTH) != 0)
        FATAL_ERROR("getPageFromWebServer: unknown protocol, url not beginning by http://");
    // No port is read from the url: a "host:port" is looked up as a name.
    char const* const slash = std::strchr(parUrl + HTTP_PREFIX_LENGTH, '/');
    std::string host;
    std::string path = "/";
    if (slash != nullptr) {
        std::unique_ptr<char[]> hostCopy(Utils::copyFragmentOfStringIntoNewString(
            parUrl, HTTP_PREFIX_LENGTH, static_cast<int>(slash - parUrl)));
        host = hostCopy.get();
        path = slash;
    } else {
        host = parUrl + HTTP_PREFIX_LENGTH;
    }
    std::unique_ptr<Connection> connection(
        createConnection(host.c_str(), false, HTTP_PORT, parQuitOnError, parVerbose));
    if (!connection)
        return nullptr;
    connection->connectToServer();
    return connection->getHTTPPage(path.c_str(), parPostArguments, false);
}

std::string Network::getLocalIp()
{
    char name[80];
    if (gethostname(name, sizeof(name)) != 0)
        FATAL_ERROR("Error  when getting local host name.");
    // A name longer than the buffer may come back without its terminator, so the last byte is
    // forced to zero.
    name[sizeof(name) - 1] = '\0';
    std::vector<in_addr> addresses;
    int resolverError = 0;
    if (!Connection::lookUpHost(name, addresses, resolverError))
        FATAL_ERROR("Yow! Bad host lookup.");
    std::string result;
    // Each address that converts overwrites the previous one, so the result is the last; empty
    // when none converts.
    for (in_addr const& address : addresses) {
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &address, text, sizeof(text)) != nullptr)
            result = text;
    }
    return result;
}
