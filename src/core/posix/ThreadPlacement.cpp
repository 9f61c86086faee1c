#include "core/ThreadPlacement.h"

#include <algorithm>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace marbek {

void KeepOffCallersProcessor([[maybe_unused]] std::thread& thread) noexcept {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int current = ::sched_getcpu();
    if (current < 0 || ::pthread_getaffinity_np(::pthread_self(), sizeof allowed, &allowed) != 0) {
        return;
    }
    CPU_CLR(current, &allowed);
    if (CPU_COUNT(&allowed) > 0) {
        ::pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
    }
#endif
}

unsigned UsableProcessors() noexcept {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    }
#endif
    return std::max(1U, std::thread::hardware_concurrency());
}

} // namespace marbek
