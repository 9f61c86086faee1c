// 200 downloads back to back of random images (size, start address, EPROM
// type, image, verify and target reset drawn from a fixed seed) to orba-sim
// over a pseudo-terminal, through the send command and the serial port
// in this process, with a fault injected every seventh run.
//
// One orba-sim per run: its SRAM file, written when it ends, shows what the
// run left in the box, and the fault runs start theirs with a fault option.
// Every run without a fault must leave the box's SRAM equal to the image;
// every fault run must fail, close the port and finish its log. After the
// last run this process must hold the same file descriptors as after the
// tenth, the same heap and the same resident memory (within the tolerances
// below).
#include "app/Send.h"
#include "link/Status.h"
#include "ports/SerialPort.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <malloc.h>
#include <optional>
#include <random>

// Present only under AddressSanitizer: the bytes the program holds in its
// heap, and a call that gives the freed memory that the sanitizer holds back
// (for its use-after-free checks) to the system.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

namespace marbek {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr int kRuns = 200;
constexpr int kFaultEvery = 7;
constexpr int kBaselineRun = 10;
constexpr std::uint32_t kSeed = 20260515;

bool UnderAddressSanitizer() {
    return __sanitizer_get_current_allocated_bytes != nullptr;
}

// What a run may leave behind, between run 10 and run 200:
// - heap bytes in use: a leak of even a small buffer a run shows here;
// - resident memory: the C library and Qt keep small caches whose size
//   depends on the order of allocations, so it may move by 512 KB. Under
//   AddressSanitizer it also holds the shadow of every heap page the
//   allocator has handed out and its size-class fragmentation, which drift
//   by a few megabytes over 200 runs while the heap in use stays flat; the
//   heap check is the exact one there.
constexpr long kHeapToleranceBytes = 64 * 1024;
long RssToleranceKb() {
    return UnderAddressSanitizer() ? 4096 : 512;
}
// Every wait for an ACK; the box answers in well under a millisecond, and a
// silence fault costs this long.
constexpr std::uint32_t kAckTimeoutMs = 300;

struct Usage {
    std::size_t fds = 0;
    long rssKb = 0;
    long heapBytes = 0;
};

// Gives freed memory back first, so that what is measured is what is kept.
void ReleaseFreedMemory() {
    if (__sanitizer_purge_allocator != nullptr) {
        __sanitizer_purge_allocator();
    }
    ::malloc_trim(0);
}

Usage MeasureUsage() {
    ReleaseFreedMemory();
    Usage usage;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++usage.fds;
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            usage.rssKb = std::stol(line.substr(6));
        }
    }
    if (UnderAddressSanitizer()) {
        usage.heapBytes = static_cast<long>(__sanitizer_get_current_allocated_bytes());
    } else {
        const struct mallinfo2 info = ::mallinfo2();
        usage.heapBytes = static_cast<long>(info.uordblks + info.hblkhd);
    }
    return usage;
}

// One run: the image and the options, and the fault (orba-sim options) if any.
struct Plan {
    int imageNo = 1;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    std::uint32_t epromType = 6;
    bool verify = false;
    bool reset = false;
    Strings fault;
};

// Bytes the host sends for a plan, to place a hang-up inside the run.
std::uint64_t WireBytes(const Plan& p) {
    const std::uint64_t frames = (p.size + 127) / 128;
    return 4 + 9 + 2 + 2 + (p.reset ? 5 : 0) + 9 + 1 + 2 * frames + 2 * std::uint64_t{p.size} + 5 +
           (p.verify ? 1 : 0) + 9;
}

Plan MakePlan(std::mt19937& rng, int run) {
    const auto pick = [&rng](std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(rng);
    };
    Plan p;
    p.imageNo = static_cast<int>(pick(1, 2));
    p.size = pick(1, 65536);
    p.start = pick(0, 65536 - p.size);
    p.epromType = pick(1, 6);
    p.verify = pick(0, 1) == 1;
    p.reset = pick(0, 1) == 1;
    if (run % kFaultEvery != 0) {
        return p;
    }
    // Commands of this run whose answer is a single ACK or NAK.
    std::string acked = "D#MESW&J";
    acked += p.reset ? "R" : "";
    const std::string pollOrAcked = acked + (p.verify ? "V" : "");
    const auto one = [&](const std::string& from) {
        return std::string(1, from[pick(0, static_cast<std::uint32_t>(from.size() - 1))]);
    };
    switch ((run / kFaultEvery) % 5) {
    case 0:
        p.fault = {"--nak-on", one(pollOrAcked)};
        break;
    case 1:
        p.fault = {"--stray-on", one(pollOrAcked)};
        break;
    case 2:
        p.fault = {"--silent-on", one(acked + "1QU")}; // not V: its poll takes six seconds
        break;
    case 3:
        p.fault = {"--no-cr-on", one("1QU")};
        break;
    default:
        p.fault = {"--hangup-after",
                   std::to_string(pick(1, static_cast<std::uint32_t>(WireBytes(p))))};
        break;
    }
    return p;
}

std::string Describe(int run, const Plan& p) {
    std::string text = "run " + std::to_string(run) + ": " + std::to_string(p.size) + " bytes at " +
                       std::to_string(p.start) + " into image " + std::to_string(p.imageNo) +
                       ", type " + std::to_string(p.epromType) + (p.verify ? ", verify" : "") +
                       (p.reset ? ", reset" : "");
    for (const std::string& option : p.fault) {
        text += " " + option;
    }
    return text;
}

class Soak : public testing::Test {
  protected:
    Soak() : previous_(fs::current_path()) {
        fs::current_path(dir.Path());
        link.clock = &clock;
        link.timing.ackTimeout = kAckTimeoutMs;
    }
    ~Soak() override { fs::current_path(previous_); }

    // One download to a box of its own; returns whether it reported success.
    // Every object of the run (the box process, its pipe, the memo) is gone
    // when it returns, so that usage measured then is what the runs kept.
    bool RunOnce(int run, const Plan& plan) {
        const test::Bytes bytes =
            test::RandomBytes(kSeed + static_cast<std::uint32_t>(run), plan.size);
        const ImageSpan buffer = images.Buffer(plan.imageNo);
        std::fill(buffer.begin(), buffer.end(), kErasedByte);
        std::copy(bytes.begin(), bytes.end(), buffer.begin() + plan.start);
        sMemory& record = images.Mem(plan.imageNo);
        record.FileName = "soak.bin";
        record.ImageNo = static_cast<std::uint32_t>(plan.imageNo);
        record.EpromType = plan.epromType;
        record.StartAddress = plan.start;
        record.ByteCount = plan.size;
        SendControls controls;
        controls.download = {plan.reset, run, plan.verify};
        controls.logging = true;

        const std::string sramFile = dir.File("sram.bin");
        Strings argv{MARBEK_ORBA_SIM, "--verify-delay", "0", "--sram-out", sramFile};
        argv.insert(argv.end(), plan.fault.begin(), plan.fault.end());
        fs::remove(sramFile);
        test::ChildProcess box(argv);
        link.choice = {0, box.ReadLine()};
        const std::unique_ptr<ComPort> port = MakeSerialPort(link.choice.text);
        link.port = port.get();
        Strings memo;
        const auto result = RunSend(
            plan.imageNo - 1, images, controls, link,
            [&memo](const std::string& line) { memo.push_back(line); }, {},
            [] { return std::string("soak"); });
        EXPECT_EQ(box.Stop(SIGTERM), 0);
        EXPECT_FALSE(port->IsOpen());
        const bool succeeded = result && result->Succeeded();
        EXPECT_EQ(memo.empty() ? "" : memo.back(), "End Data transfer");
        // The log holds every line but the 2764's type line, which has always
        // gone to the memo only.
        std::erase(memo, "EPROM Type 2764 aktiv");
        const std::string logName = plan.imageNo == 1 ? "EpromOrbaMem1.log" : "EpromOrbaMem2.log";
        EXPECT_EQ(test::Lines(test::ReadText(dir.File(logName))), memo);

        if (plan.fault.empty()) {
            EXPECT_TRUE(succeeded) << testing::PrintToString(memo);
            const test::Bytes sram = test::ReadBytes(sramFile);
            EXPECT_EQ(sram.size(), 2 * kImageSize);
            if (sram.size() == 2 * kImageSize) {
                const auto half =
                    sram.begin() + static_cast<std::ptrdiff_t>((plan.imageNo - 1) * kImageSize);
                EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), half))
                    << "the box's SRAM differs from the image";
            }
        } else {
            EXPECT_FALSE(succeeded) << testing::PrintToString(memo);
        }
        return succeeded;
    }

    fs::path previous_;
    test::TempDir dir;
    ImageSet images;
    SystemClock clock;
    Link link;
};

TEST_F(Soak, TwoHundredDownloadsWithFaults) {
    std::mt19937 rng(kSeed);
    Usage baseline;
    int faults = 0;
    const auto began = std::chrono::steady_clock::now();
    for (int run = 1; run <= kRuns && !HasFailure(); ++run) {
        const Plan plan = MakePlan(rng, run);
        SCOPED_TRACE(Describe(run, plan));
        faults += plan.fault.empty() ? 0 : 1;
        (void)RunOnce(run, plan);
        // Under AddressSanitizer the freed memory it holds back would otherwise
        // pile up to its quarantine limit (256 MB) between the two measurements.
        ReleaseFreedMemory();
        if (run == kBaselineRun) {
            baseline = MeasureUsage();
        }
    }
    ASSERT_FALSE(HasFailure()) << "the soak stopped at its first failing run";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const Usage last = MeasureUsage();

    std::cout << "soak: " << kRuns << " runs, " << faults << " faults, " << seconds << " s; fds "
              << baseline.fds << " at run " << kBaselineRun << ", " << last.fds << " at run "
              << kRuns << "; VmRSS " << baseline.rssKb << " kB at run " << kBaselineRun << ", "
              << last.rssKb << " kB at run " << kRuns << "; heap in use " << baseline.heapBytes
              << " and " << last.heapBytes << " bytes\n";
    RecordProperty("seconds", static_cast<int>(seconds));
    RecordProperty("fds_run10", static_cast<int>(baseline.fds));
    RecordProperty("fds_run200", static_cast<int>(last.fds));
    RecordProperty("rss_kb_run10", static_cast<int>(baseline.rssKb));
    RecordProperty("rss_kb_run200", static_cast<int>(last.rssKb));
    RecordProperty("heap_bytes_run10", static_cast<int>(baseline.heapBytes));
    RecordProperty("heap_bytes_run200", static_cast<int>(last.heapBytes));
    EXPECT_EQ(faults, kRuns / kFaultEvery);
    EXPECT_EQ(last.fds, baseline.fds);
    EXPECT_LE(std::abs(last.heapBytes - baseline.heapBytes), kHeapToleranceBytes);
    EXPECT_LE(std::abs(last.rssKb - baseline.rssKb), RssToleranceKb());
}

} // namespace
} // namespace marbek
