// The floor under any host talking over a pseudo-terminal: two processes
// that do nothing but the download's exchanges. One writes a frame of the
// download's size on the slave side and waits for a one-byte answer; the
// other, on the master side, reads until it has the whole frame and answers
// at once. No port layer, no box, no checks: what is left is the system's
// own cost of each round trip (the pseudo-terminal hands every write to a
// kernel worker before the reader wakes).
//
// Usage: marbek_pty_floor [FRAMES [FRAME_BYTES [SINGLES [RUNS]]]]
// One run is SINGLES one-character exchanges (the commands) and FRAMES
// exchanges of FRAME_BYTES (the data); the defaults are those of a 64 KB
// download. Prints the median time of RUNS runs in ms, and the time of one
// exchange in microseconds.
#include "sim/pty/PseudoTerminal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool WaitReadable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 5000) == 1;
}

// The sizes of one run's messages, in the order the host sends them.
std::vector<std::size_t> Schedule(int frames, std::size_t frameBytes, int singles) {
    std::vector<std::size_t> sizes(static_cast<std::size_t>(singles), 1);
    sizes.insert(sizes.end(), static_cast<std::size_t>(frames), frameBytes);
    return sizes;
}

// The box's side: answers each whole message of the schedule with one byte,
// run after run, until the host closes its side.
[[noreturn]] void Answer(int master, const std::vector<std::size_t>& schedule) {
    std::vector<char> buffer(4096);
    std::size_t next = 0;
    std::size_t have = 0;
    for (;;) {
        if (!WaitReadable(master)) {
            std::_Exit(0);
        }
        const ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n <= 0) {
            std::_Exit(0);
        }
        have += static_cast<std::size_t>(n);
        while (have >= schedule[next]) {
            have -= schedule[next];
            next = (next + 1) % schedule.size();
            const char ack = 0x06;
            if (::write(master, &ack, 1) != 1) {
                std::_Exit(1);
            }
        }
    }
}

double OneRunMs(int slave, const std::vector<std::size_t>& schedule) {
    const std::string longest(*std::max_element(schedule.begin(), schedule.end()), 'A');
    const auto start = std::chrono::steady_clock::now();
    for (const std::size_t size : schedule) {
        if (::write(slave, longest.data(), size) != static_cast<ssize_t>(size)) {
            std::perror("write");
            std::exit(1);
        }
        char answer = 0;
        if (!WaitReadable(slave) || ::read(slave, &answer, 1) != 1) {
            std::fputs("no answer\n", stderr);
            std::exit(1);
        }
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 512;
    const int frameBytes = argc > 2 ? std::atoi(argv[2]) : 258;
    const int singles = argc > 3 ? std::atoi(argv[3]) : 41;
    const int runs = argc > 4 ? std::atoi(argv[4]) : 15;
    if (frames < 0 || frameBytes <= 0 || singles < 0 || frames + singles == 0 || runs <= 0) {
        std::fputs("usage: marbek_pty_floor [FRAMES [FRAME_BYTES [SINGLES [RUNS]]]]\n", stderr);
        return 2;
    }
    const auto schedule = Schedule(frames, static_cast<std::size_t>(frameBytes), singles);
    marbek::sim::PseudoTerminal pty;
    const int slave = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        std::perror("open");
        return 1;
    }
    const pid_t box = ::fork();
    if (box == 0) {
        // The box holds no slave side, not even the one the pair keeps, so
        // that it sees the hang-up when the host's side closes and ends at
        // once instead of at its 5 s wait.
        ::close(slave);
        ::close(pty.Slave());
        Answer(pty.Master(), schedule);
    }
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        times.push_back(OneRunMs(slave, schedule));
    }
    ::close(slave);
    pty.Close();
    ::waitpid(box, nullptr, 0);
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%.3f ms for %zu exchanges (median of %d runs), %.1f us each\n", median,
                schedule.size(), runs, 1000.0 * median / static_cast<double>(schedule.size()));
    return 0;
}
