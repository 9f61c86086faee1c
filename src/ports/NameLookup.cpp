/*
 * Turns a host and port into TCP addresses while the caller waits no longer than its timeout or a
 * stop request allows. A numeric host is answered on the calling thread; any other goes to a
 * detached thread, because getaddrinfo cannot be interrupted. The two threads meet in one
 * PendingLookup under its mutex: either the helper stores its result there first, or the waiter
 * marks the lookup abandoned and throws PortError.
 */
#include "ports/NameLookup.h"

#include "core/PrintableText.h"
#include "link/ComPort.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include "core/win/WideText.h"
#endif

namespace marbek {
namespace {

using Clock = std::chrono::steady_clock;

addrinfo TcpHints(int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port must be a number; a service name such as "telnet" fails instead of being looked up.
    hints.ai_flags = AI_NUMERICSERV | flags;
    return hints;
}

std::string ResolverText(int error) {
#ifdef _WIN32
    return SystemErrorText(static_cast<unsigned long>(error));
#else
    return ::gai_strerror(error);
#endif
}

// What the helper thread and the waiting one share. Whoever comes last
// frees it (shared_ptr); a list found after the waiter gave up is freed by
// the helper.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int error = 0;
    addrinfo* list = nullptr;
};

void RunLookup(const std::shared_ptr<PendingLookup>& pending, const std::string& host,
               const std::string& port) {
    const addrinfo hints = TcpHints(0);
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    // Taken only after getaddrinfo returns: held during the lookup, it would keep wait_until from
    // returning, and so hold up the timeout and stop checks.
    const std::lock_guard lock(pending->mutex);
    if (pending->abandoned) {
        if (found != nullptr) {
            ::freeaddrinfo(found);
        }
        return;
    }
    pending->finished = true;
    pending->error = error;
    pending->list = found;
    pending->done.notify_all();
}

} // namespace

std::string ConnectFailure(const std::string& label, const std::string& reason) {
    return "Cannot connect to " + label + ": " + reason;
}

AddressList LookUpTcpAddresses(const std::string& host, const std::string& port,
                               const std::string& label, std::uint32_t timeoutMs,
                               const StopCheck& stopRequested) {
    const addrinfo numeric = TcpHints(AI_NUMERICHOST);
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &numeric, &found) == 0) {
        return AddressList(found);
    }
    const auto pending = std::make_shared<PendingLookup>();
    try {
        // The thread gets its own copies of host and port, as it may outlive this call.
        std::thread(RunLookup, pending, host, port).detach();
    } catch (const std::system_error& e) {
        throw PortError(ConnectFailure(label, std::string("cannot look the name up: ") + e.what()));
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(pending->mutex);
    // A finished result wins even when the deadline has passed; with timeoutMs 0 the first pass
    // throws unless the helper is already done.
    while (!pending->finished) {
        const bool stopped = stopRequested && stopRequested();
        if (stopped || Clock::now() >= deadline) {
            pending->abandoned = true;
            throw PortError(ConnectFailure(label, stopped ? std::string(kConnectCancelled)
                                                          : "the name " + PrintableText(host) +
                                                                " was not found within " +
                                                                std::to_string(timeoutMs) + " ms"));
        }
        // Nothing signals done for a stop request, so the wait is cut into slices of at most
        // kStopLookMs.
        pending->done.wait_until(lock, std::min(deadline, Clock::now() + kStopLookMs));
    }
    if (pending->error != 0) {
        throw PortError(ConnectFailure(label, ResolverText(pending->error)));
    }
    return AddressList(pending->list);
}

} // namespace marbek
