#include "Loopback.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace marbek::test {
namespace {

// Socket states in /proc/net/tcp.
constexpr const char* kEstablished = "01";
constexpr const char* kListen = "0A";

// True when /proc/net/tcp lists a socket on 127.0.0.1:port in that state.
bool LoopbackSocketIn(int port, const std::string& state) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, socketState;
        fields >> slot >> localAddress >> remoteAddress >> socketState;
        if (localAddress == local && socketState == state) {
            return true;
        }
    }
    return false;
}

bool AwaitSocketIn(int port, const std::string& state, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!LoopbackSocketIn(port, state)) {
        // The deadline is tested after a look at the table, so even a timeout of 0 looks once.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is still 0, which makes bind pick a free one; getsockname then writes
    // the pick back.
    const bool bound = fd >= 0 &&
                       ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!bound) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    return ntohs(address.sin_port);
}

bool AwaitListening(int port, int timeoutMs) {
    return AwaitSocketIn(port, kListen, timeoutMs);
}

// The match is on the local end, so a connection can count before the server accepts it.
bool AwaitConnected(int port, int timeoutMs) {
    return AwaitSocketIn(port, kEstablished, timeoutMs);
}

} // namespace marbek::test
