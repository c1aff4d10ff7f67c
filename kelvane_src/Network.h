// The networking module's entry point, without state: makes client
// connections and servers, fetches an "http://" page in one call, and tells
// the local host's IPv4 address.
#ifndef KELVANE_NETWORK_H
#define KELVANE_NETWORK_H

#include "Connection.h"

#include <string>

class Server;

class Network {
public:
    // A new, not yet connected connection owned by the caller, or null when
    // the host can't be resolved (with parQuitOnError the fatal report instead).
    Connection* createConnection(char const* parHost, bool parIsIpAddress, int parPort,
                                 bool parQuitOnError, bool parVerbose);
    // A new running server owned by the caller.
    Server* createServer(std::string* (*parHandler)(char const*), int parPort,
                         int parSleepMicroseconds, int parMaxClients, bool parVerbose);
    // The body of the page at parUrl, always fetched from port 80 (new, owned
    // by the caller); GET for a null map, POST otherwise. Null when the host
    // can't be resolved and parQuitOnError is false, or when the reply was cut
    // or not whole (see Connection::getHTTPPage).
    std::string* getPageFromWebServer(char const* parUrl,
                                      Connection::PostArgumentList* parPostArguments,
                                      bool parQuitOnError, bool parVerbose);
    // The last IPv4 address the local host name resolves to, as dotted text.
    std::string getLocalIp();
};

#endif
