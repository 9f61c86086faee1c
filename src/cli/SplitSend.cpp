#include "SplitSend.h"

#include "ConsoleOutput.h"
#include "DeviceCommands.h"
#include "LaneLines.h"
#include "RunTogether.h"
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
    std::unique_ptr<LinkSession> session;
    std::optional<SendResult> result;
    bool cancelledForPeer = false; // stopped because another box failed
};

// The ports of args, one per lane; empty (after saying why) when they do not match.
std::vector<PortArgs> LanePorts(const SendArgs& args) {
    const std::uint32_t lanes = args.load.address.split;
    if (args.watch) {
        PrintStatusLine("--watch does not go with --split");
        return {};
    }
    if (args.port.simulator) {
        return std::vector<PortArgs>(lanes, PortArgs{{}, true});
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
        lanePorts.push_back(PortArgs{port, false});
    }
    return lanePorts;
}

// Lines of all boxes on one stdout, whole lines each, tagged with the box's
// port and lane (as text: prefixed by the port).
class SharedConsole {
  public:
    SharedConsole(std::size_t boxes, bool quiet)
        : progress_(boxes), quiet_(quiet), terminal_(TerminalProgress(quiet)) {}

    [[nodiscard]] MemoSink Memo(const std::string& port, std::uint32_t lane) const {
        return [this, tag = BoxTag(port, lane)](const std::string& line) {
            if (!quiet_) { // the log file still gets the line
                Out().Print(LineItem(line), tag);
            }
        };
    }

    // As JSON, the progress of each box; as text, of the slowest box.
    [[nodiscard]] ProgressSink Progress(std::size_t box, const std::string& port,
                                        std::uint32_t lane) {
        if (Out().Json()) {
            return Out().Progress(quiet_, BoxTag(port, lane));
        }
        if (!terminal_) {
            return {};
        }
        return [this, box](const FrameProgress& progress) {
            const std::lock_guard lock(mutex_);
            progress_[box] = progress;
            const FrameProgress& slowest =
                *std::min_element(progress_.begin(), progress_.end(),
                                  [](const FrameProgress& a, const FrameProgress& b) {
                                      return a.percent < b.percent;
                                  });
            if (slowest.percent != shown_) {
                shown_ = slowest.percent;
                terminal_(slowest);
            }
        };
    }

  private:
    std::mutex mutex_;
    std::vector<FrameProgress> progress_;
    int shown_ = -1;
    bool quiet_;
    ProgressSink terminal_;
};

// The boxes' lanes of the loaded image, each in the image slot it is sent from.
std::vector<std::unique_ptr<Box>> DealBoxes(ImageSet& loaded, int imageNo,
                                            const std::vector<PortArgs>& ports) {
    const auto lanes = static_cast<std::uint32_t>(ports.size());
    std::vector<std::unique_ptr<Box>> boxes;
    for (std::uint32_t lane = 0; lane < lanes; ++lane) {
        auto box = std::make_unique<Box>();
        box->port = ports[lane].simulator ? "sim" + std::to_string(lane) : ports[lane].device;
        box->lane = lane;
        const LaneImage image = DealImageLane(loaded, imageNo, lanes, lane);
        box->images.Mem(imageNo) = image.record;
        std::copy(image.bytes.begin(), image.bytes.end(), box->images.Buffer(imageNo).begin());
        boxes.push_back(std::move(box));
    }
    return boxes;
}

// Sends every box's lane at once; a box that fails stops the others at
// their next step.
void SendAll(std::vector<std::unique_ptr<Box>>& boxes, const SendArgs& args) {
    const int entry = ImageEntryFor(args.load.image);
    std::atomic<bool> peerFailed{false};
    SharedConsole console(boxes.size(), args.port.quiet);
    std::vector<std::function<void()>> jobs;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Box& box = *boxes[i];
        Link& link = box.session->GetLink();
        link.stopRequested = [signalled = link.stopRequested, &peerFailed] {
            return peerFailed.load() || signalled();
        };
        SendControls controls = SendControlsFor(args);
        controls.logFileName = LaneLogFileName(entry, box.lane);
        jobs.emplace_back([&box, &link, &peerFailed, &console, controls, entry, i] {
            try {
                box.result =
                    RunSend(entry, box.images, controls, link, console.Memo(box.port, box.lane),
                            console.Progress(i, box.port, box.lane));
            } catch (const std::exception& e) {
                console.Memo(box.port, box.lane)(e.what());
            }
            const bool failed = !box.result || !box.result->Succeeded();
            if (failed && box.result && box.result->cancelled) {
                box.cancelledForPeer = peerFailed.load() && os::StopSignalCount() == 0;
            } else if (failed) {
                peerFailed.store(true);
            }
        });
    }
    RunTogether(jobs);
}

// How one box ended: its exit status, and the line on stderr that says so
// when it did not succeed (after a line for a log file that is missing).
int BoxEnd(Box& box, int imageNo) {
    const std::string name = box.port + " (lane " + std::to_string(box.lane) + ")";
    if (!box.result) {
        PrintStatusLine("send to " + name + " failed");
        return 1;
    }
    const SendResult& result = *box.result;
    if (!result.LogComplete()) {
        PrintStatusLine(name + ": " + result.logFault);
    }
    if (result.Succeeded()) {
        const sMemory& record = box.images.Mem(imageNo);
        Out().NoteSummary(
            {{"bytes", std::int64_t{record.ByteCount}}, {"crc16", HexText(record.Crc16, 4)}});
        return result.LogComplete() ? 0 : 1;
    }
    if (box.cancelledForPeer) {
        PrintStatusLine("send to " + name + " cancelled: another box failed");
        return 1;
    }
    if (result.cancelled) {
        PrintStatusLine("send to " + name + " cancelled");
        return kSignalExitBase + os::FirstStopSignal();
    }
    PrintStatusLine("send to " + name + " failed: " + FailureText(result));
    return 1;
}

// Says how each box ended (on stderr for those that did not succeed; as
// JSON, a "result" each); returns the exit status.
int Summary(const std::vector<std::unique_ptr<Box>>& boxes, int imageNo) {
    int status = 0;
    std::string lastLine; // of the last box that failed: the line the command ends with
    for (const auto& box : boxes) {
        const int boxStatus = BoxEnd(*box, imageNo);
        status = std::max(status, boxStatus);
        if (boxStatus != 0) {
            lastLine = Out().LastLine();
        }
        Out().EndCommand("send", boxStatus, BoxTag(box->port, box->lane));
    }
    Out().NoteLastLine(lastLine);
    return status;
}

} // namespace

int RunSplitSend(const SendArgs& args) {
    const std::vector<PortArgs> ports = LanePorts(args);
    if (ports.empty()) {
        return kUsageError;
    }
    ImageSet loaded;
    const LoadReport report = LoadAndPrint(loaded, args.load);
    if (!report.WorthSending()) {
        PrintLoadProblem(report, args.load.file, ": not sent");
        return 1;
    }
    std::vector<std::unique_ptr<Box>> boxes = DealBoxes(loaded, args.load.image, ports);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        boxes[i]->session = std::make_unique<LinkSession>(ports[i]);
    }
    SendAll(boxes, args);
    return Summary(boxes, args.load.image);
}

} // namespace marbek::cli
