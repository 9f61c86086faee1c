#pragma once

#include "FileWatch.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace marbek::os {

// How long a changed file must stay the same before it counts as written:
// long enough for a linker or an editor to finish, short enough to feel
// immediate. A slow build that pauses while it writes needs a longer one.
inline constexpr std::chrono::milliseconds kSettleTime{300};
inline constexpr std::chrono::milliseconds kMinSettleTime{50};
inline constexpr std::chrono::milliseconds kMaxSettleTime{10000};

// What must stay the same for a file to count as written: how it looks from
// outside (FileState) and what it holds. The content is compared too, since
// a writer can leave size and time as they were (a rewrite in place within
// one tick of a coarse clock, a tool that keeps the old time).
struct FileSnapshot {
    FileState state;
    std::uint64_t contentHash = 0; // 0 when the file is not there or not readable

    friend bool operator==(const FileSnapshot&, const FileSnapshot&) = default;
};

// The snapshot of the file that path names now, links followed. Reads the
// whole file; a file that is not a regular one is not read.
[[nodiscard]] FileSnapshot SnapshotOf(const std::string& path);

// The rule that tells when a changed file has settled: after the last change
// seen, a whole settle time passes without another one, and the file is then
// the same as it was when that time began. The caller measures the settle
// time with its own wait (a poll in the command line, a timer in the
// window), restarted at each Changed; this holds the rule, so that both
// front ends follow one.
class SettleRule {
  public:
    explicit SettleRule(std::string path) : path_(std::move(path)) {}

    // A change of the file was seen: its settle time starts (again) now.
    void Changed();

    // True from a Changed until a verdict other than Unsettled.
    [[nodiscard]] bool Pending() const noexcept { return pending_; }

    enum class Verdict {
        Unsettled, // the file changed unseen: its settle time starts again now
        Settled,   // it stayed the same for the whole settle time
        Gone,      // it is not there: no change to act on until it is back
    };
    // Called when a settle time has passed since the last Changed with no
    // change seen.
    [[nodiscard]] Verdict Quiet();

  private:
    std::string path_;
    FileSnapshot atStart_;
    bool pending_ = false;
};

enum class WatchWake {
    Settled, // the file changed and then stayed the same for the settle time
    Stopped, // stop became signalled
};

// Blocks (no polling while nothing happens) until the watched file has
// changed and settled (SettleRule), or until stop is signalled (the
// Waitable of InstallStopSignals). A file that is deleted and stays away
// does not count as a change; a file replaced by another one (rename,
// delete and create, a link pointed elsewhere) does. Changes of other files
// in the folder are not counted. Fails as FileWatch::Wait does.
[[nodiscard]] Result<WatchWake>
WaitForSettledChange(FileWatch& watch, const std::string& path, Waitable stop,
                     std::chrono::milliseconds settle = kSettleTime);

} // namespace marbek::os
