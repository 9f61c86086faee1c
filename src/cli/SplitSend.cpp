#include "SplitSend.h"

#include "ConsoleOutput.h"
#include "DeviceCommands.h"
#include "LaneLines.h"
#include "RunTogether.h"
#include "SplitSendProgress.h"
#include "SplitSendStart.h"
#include "SummaryLine.h"
#include "WatchedSend.h"
#include "app/Send.h"
#include "core/Digits.h"
#include "os/StopSignals.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace marbek::cli {
namespace {

constexpr int kUsageError = 2;

// One box of the split send: its port, its lane as an image of its own, the
// link to it, and how its send ended.
struct Box {
    std::string port;
    std::uint32_t lane = 0;
    ImageSet images;
    Link* link = nullptr;
    std::optional<SendResult> result;
    bool cancelledForPeer = false; // stopped because another box failed

    [[nodiscard]] std::string Name() const { return port + " (lane " + std::to_string(lane) + ")"; }
};

// The ports of args, one per lane; empty (after saying why) when they do not match.
std::vector<PortArgs> LanePorts(const SendArgs& args) {
    const std::uint32_t lanes = args.load.address.split;
    if (args.port.simulator) {
        return std::vector<PortArgs>(lanes, PortArgs{{}, true, args.port.quiet});
    }
    const std::vector<std::string> ports = PortList(args.port.device);
    if (ports.size() != lanes || args.port.device.empty() ||
        std::find(ports.begin(), ports.end(), kAutoPort) != ports.end()) {
        PrintStatusLine("--split " + std::to_string(lanes) + " needs " + std::to_string(lanes) +
                        " ports, one per box: --port P0,P1" + (lanes == 4 ? ",P2,P3" : ""));
        return {};
    }
    std::vector<PortArgs> lanePorts;
    lanePorts.reserve(ports.size());
    for (const std::string& port : ports) {
        lanePorts.push_back(PortArgs{port, false, args.port.quiet});
    }
    return lanePorts;
}

// Lines of all boxes on one stdout, whole lines each, tagged with the box's
// port and lane (as text: prefixed by the port).
class SharedConsole {
  public:
    SharedConsole(std::size_t boxes, bool quiet)
        : progress_(boxes), quiet_(quiet), terminal_(TerminalProgress(quiet)) {}

    [[nodiscard]] MemoSink Memo(const Box& box) const {
        return [this, tag = BoxTag(box.port, box.lane)](const std::string& line) {
            if (!quiet_) { // the log file still gets the line
                Out().Print(LineItem(line), tag);
            }
        };
    }

    // As JSON, each box's progress; as text, the slowest box's.
    [[nodiscard]] ProgressSink Progress(std::size_t index, const Box& box) {
        if (Out().Json()) {
            return Out().Progress(quiet_, BoxTag(box.port, box.lane));
        }
        if (!terminal_) {
            return {};
        }
        return [this, index](const FrameProgress& progress) {
            const std::lock_guard lock(mutex_);
            if (const auto shown = progress_.Update(index, progress)) {
                terminal_(*shown);
            }
        };
    }

  private:
    std::mutex mutex_;
    SlowestProgress progress_;
    bool quiet_;
    ProgressSink terminal_;
};

// The boxes' lanes of the loaded image, each in the image slot it is sent from.
std::vector<Box> DealBoxes(ImageSet& loaded, int imageNo, const std::vector<PortArgs>& ports,
                           const std::vector<std::unique_ptr<LinkSession>>& sessions) {
    const auto lanes = static_cast<std::uint32_t>(ports.size());
    std::vector<Box> boxes(lanes);
    for (std::uint32_t lane = 0; lane < lanes; ++lane) {
        Box& box = boxes[lane];
        box.port = ports[lane].simulator ? "sim" + std::to_string(lane) : ports[lane].device;
        box.lane = lane;
        box.link = &sessions[lane]->GetLink();
        const LaneImage image = DealImageLane(loaded, imageNo, lanes, lane);
        box.images.Mem(imageNo) = image.record;
        std::copy(image.bytes.begin(), image.bytes.end(), box.images.Buffer(imageNo).begin());
    }
    return boxes;
}

// Sends every box's lane at once. A box that fails stops the others at
// their next step, and none of them starts: each waits before "J" until
// every box has confirmed its data.
void SendAll(std::vector<Box>& boxes, const SendArgs& args) {
    const int entry = ImageEntryFor(args.load.image);
    std::atomic<bool> peerFailed{false};
    StartTogether start(boxes.size());
    SharedConsole console(boxes.size(), args.port.quiet);
    std::vector<std::function<void()>> jobs;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Box& box = boxes[i];
        Link link = *box.link;
        const std::function<bool()> stopped = [signalled = box.link->stopRequested, &peerFailed] {
            return peerFailed.load() || signalled();
        };
        link.stopRequested = stopped;
        SendControls controls = SendControlsFor(args);
        controls.logFileName = LaneLogFileName(entry, box.lane);
        controls.download.startGate = [&start, stopped, i] { return start.Ready(i, stopped); };
        jobs.emplace_back(
            [&box, link, &peerFailed, &console, &start, controls, entry, i]() mutable {
                try {
                    box.result = RunSend(entry, box.images, controls, link, console.Memo(box),
                                         console.Progress(i, box));
                } catch (const std::exception& e) {
                    console.Memo(box)(e.what());
                }
                const bool failed = !box.result || !box.result->Succeeded();
                if (failed && box.result && box.result->cancelled) {
                    box.cancelledForPeer = peerFailed.load() && os::StopSignalCount() == 0;
                } else if (failed) {
                    peerFailed.store(true);
                }
                start.Ended(i);
            });
    }
    RunTogether(jobs);
}

// The line of a box that did not succeed, and the exit status it calls for.
std::pair<std::string, int> EndLine(const Box& box) {
    if (!box.result) {
        return {"send to " + box.Name() + " failed", 1};
    }
    const SendResult& result = *box.result;
    if (box.cancelledForPeer) {
        return {"send to " + box.Name() + " cancelled: another box failed", 1};
    }
    if (result.cancelled) {
        return {"send to " + box.Name() + " cancelled", kSignalExitBase + os::FirstStopSignal()};
    }
    return {"send to " + box.Name() + " failed: " + FailureText(result), 1};
}

// As JSON, a "result" for each box, before the command's: its lane's
// "bytes" and "crc16" when it succeeded, else its own line's words.
void BoxResults(std::vector<Box>& boxes, int imageNo) {
    for (Box& box : boxes) {
        int exit = 0;
        if (box.result && box.result->Succeeded()) {
            const sMemory& record = box.images.Mem(imageNo);
            Out().NoteSummary(
                {{"bytes", std::int64_t{record.ByteCount}}, {"crc16", HexText(record.Crc16, 4)}});
            if (!box.result->LogComplete()) {
                Out().NoteLastLine(box.Name() + ": " + box.result->logFault);
                exit = 1;
            }
        } else {
            const auto [line, status] = EndLine(box);
            Out().NoteLastLine(line);
            exit = status;
        }
        Out().EndCommand("send", exit, BoxTag(box.port, box.lane));
    }
}

// Says on stderr how the send ended; returns the exit status. Every box
// that did not succeed gets a line, those that failed last; the last line
// says whether any box was started.
int SayHowItEnded(const std::vector<Box>& boxes, const std::function<Summary()>& sent) {
    int status = 0;
    std::vector<std::string> cancelled;
    std::vector<std::string> failed;
    for (const Box& box : boxes) {
        if (box.result && !box.result->LogComplete()) {
            PrintStatusLine(box.Name() + ": " + box.result->logFault);
            status = std::max(status, 1);
        }
        if (box.result && box.result->Succeeded()) {
            continue;
        }
        auto [line, exit] = EndLine(box);
        (exit == 1 && !box.cancelledForPeer ? failed : cancelled).push_back(std::move(line));
        status = std::max(status, exit);
    }
    const std::size_t started =
        static_cast<std::size_t>(std::count_if(boxes.begin(), boxes.end(), [](const Box& box) {
            return box.result && box.result->Succeeded();
        }));
    std::vector<std::string> lines = std::move(cancelled);
    lines.insert(lines.end(), failed.begin(), failed.end());
    if (lines.empty()) {
        if (status == 0) {
            const Summary said = sent();
            PrintStatusLine(said.line);
            Out().NoteSummary(said.fields);
        }
        return status;
    }
    lines.back() += started == 0 ? "; no box was started" : "; other boxes were started";
    for (const std::string& line : lines) {
        PrintStatusLine(line);
    }
    return status;
}

// One send of the file to every box: the load, the lanes, the sends, the
// summary.
SendEnd SplitSendOnce(const SendArgs& args, const std::vector<PortArgs>& ports,
                      const std::vector<std::unique_ptr<LinkSession>>& sessions,
                      LoadReport* loaded) {
    const Stopwatch time;
    ImageSet images;
    if (!LoadForSend(args, images, loaded)) {
        return {};
    }
    std::vector<Box> boxes = DealBoxes(images, args.load.image, ports, sessions);
    SendAll(boxes, args);
    if (Out().Json()) {
        BoxResults(boxes, args.load.image);
    }
    const int status = SayHowItEnded(boxes, [&] {
        std::vector<std::string> devices;
        std::vector<std::uint16_t> crcs;
        for (Box& box : boxes) {
            devices.push_back(box.port);
            crcs.push_back(box.images.Mem(args.load.image).Crc16);
        }
        return SplitSentSummary(boxes.front().images.Mem(args.load.image).ByteCount, devices,
                                time.Seconds(), crcs, args.verify);
    });
    const bool sent = std::all_of(boxes.begin(), boxes.end(), [](const Box& box) {
        return box.result && box.result->Succeeded();
    });
    return {status, sent};
}

} // namespace

int RunSplitSend(const SendArgs& args) {
    const std::vector<PortArgs> ports = LanePorts(args);
    if (ports.empty()) {
        return kUsageError;
    }
    std::vector<std::unique_ptr<LinkSession>> sessions;
    sessions.reserve(ports.size());
    for (const PortArgs& port : ports) {
        sessions.push_back(std::make_unique<LinkSession>(port));
    }
    const WatchSend send = [&](LoadReport* loaded) {
        return SplitSendOnce(args, ports, sessions, loaded);
    };
    return args.watch ? RunWatchedSend(args, send) : send(nullptr).exitStatus;
}

} // namespace marbek::cli
