/*
 * Turns a host and port into an address list without letting a slow resolver hold the caller.
 * LookUpTcpAddresses first tries the host as a numeric address on the caller's own thread; if that
 * fails, RunLookup resolves the name on a detached thread while the caller waits in short slices.
 * The two share one PendingLookup, whose mutex settles whether the list goes to the caller or is
 * freed by the helper.
 */
#include "ports/net/NameLookup.h"

#include "core/PrintableText.h"
#include "link/ComPort.h"
#include "ports/net/SocketCalls.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace marbek {
namespace {

using Clock = std::chrono::steady_clock;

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
    addrinfo* found = nullptr;
    const int error = ResolveTcp(host, port, false, found);
    // Taken only once the resolver has returned: held during the lookup, it would keep the waiter
    // from its deadline and its stop check.
    const std::lock_guard lock(pending->mutex);
    if (pending->abandoned) {
        FreeAddresses(found);
        return;
    }
    pending->finished = true;
    pending->error = error;
    pending->list = found;
    pending->done.notify_all();
}

} // namespace

void AddrInfoFree::operator()(addrinfo* list) const noexcept {
    FreeAddresses(list);
}

std::string ConnectFailure(const std::string& label, const std::string& reason) {
    return "Cannot connect to " + label + ": " + reason;
}

AddressList LookUpTcpAddresses(const std::string& host, const std::string& port,
                               const std::string& label, std::uint32_t timeoutMs,
                               const StopCheck& stopRequested) {
    StartSockets();
    addrinfo* found = nullptr;
    if (ResolveTcp(host, port, true, found) == 0) {
        return AddressList(found);
    }
    const auto pending = std::make_shared<PendingLookup>();
    try {
        // The thread gets its own copies of host and port, so it can go on after the caller has
        // thrown and its strings are gone.
        std::thread(RunLookup, pending, host, port).detach();
    } catch (const std::system_error& e) {
        throw PortError(ConnectFailure(label, std::string("cannot look the name up: ") + e.what()));
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(pending->mutex);
    while (!pending->finished) {
        const bool stopped = stopRequested && stopRequested();
        if (stopped || Clock::now() >= deadline) {
            pending->abandoned = true;
            throw PortError(ConnectFailure(label, stopped ? std::string(kConnectCancelled)
                                                          : "the name " + PrintableText(host) +
                                                                " was not found within " +
                                                                std::to_string(timeoutMs) + " ms"));
        }
        // Waiting releases the mutex, so RunLookup can deliver. With timeoutMs 120 the slices end
        // near 50, 100 and 120 ms; a spurious wake-up only runs the checks once more.
        pending->done.wait_until(lock, std::min(deadline, Clock::now() + kStopLookMs));
    }
    if (pending->error != 0) {
        throw PortError(ConnectFailure(label, ResolverErrorText(pending->error)));
    }
    return AddressList(pending->list);
}

} // namespace marbek
