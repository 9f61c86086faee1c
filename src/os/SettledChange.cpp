#include "SettledChange.h"

#include "core/InputFile.h"
#include "core/Utf8Path.h"

#include <array>

namespace marbek::os {
namespace {

// FNV-1a, 64 bits: fast, and plenty to tell two versions of a file apart
// (no one is trying to forge a collision with the file they build).
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

std::uint64_t ContentHash(const std::string& path) {
    const Result<InputFile> file = OpenInputFile(PathFromUtf8(path));
    if (!file) {
        return 0;
    }
    std::uint64_t hash = kFnvOffset;
    std::array<unsigned char, 65536> chunk{};
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file->get())) > 0;) {
        for (std::size_t at = 0; at < got; ++at) {
            hash = (hash ^ chunk[at]) * kFnvPrime;
        }
    }
    return hash;
}

} // namespace

FileSnapshot SnapshotOf(const std::string& path) {
    FileSnapshot snapshot{StatFile(path), 0};
    // A missing file keeps hash 0, so two snapshots of it compare equal and Quiet can answer Gone.
    if (snapshot.state.exists) {
        snapshot.contentHash = ContentHash(path);
    }
    return snapshot;
}

void SettleRule::Changed() {
    atStart_ = SnapshotOf(path_);
    pending_ = true;
}

SettleRule::Verdict SettleRule::Quiet() {
    const FileSnapshot now = SnapshotOf(path_);
    // Catches a change that no event reported; pending_ stays true, so another full settle time
    // follows.
    if (now != atStart_) {
        atStart_ = now;
        return Verdict::Unsettled;
    }
    pending_ = false;
    return now.state.exists ? Verdict::Settled : Verdict::Gone;
}

Result<WatchWake> WaitForSettledChange(FileWatch& watch, const std::string& path, Waitable stop,
                                       std::chrono::milliseconds settle) {
    const int settleMs = static_cast<int>(settle.count());
    SettleRule rule(path);
    for (;;) {
        // With nothing pending the wait has no end. With a 300 ms settle time, an event at 0 ms
        // and another at 200 ms, the earliest verdict comes at about 500 ms.
        const Result<FileWatch::Wake> wake = watch.Wait(stop, rule.Pending() ? settleMs : -1);
        if (!wake) {
            return Failure{wake.Why()};
        }
        if (*wake == FileWatch::Wake::Stop) {
            return WatchWake::Stopped;
        }
        if (*wake == FileWatch::Wake::FileEvent) {
            rule.Changed();
        } else if (rule.Quiet() == SettleRule::Verdict::Settled) {
            return WatchWake::Settled;
        }
    }
}

} // namespace marbek::os
