#include "os/StopSignals.h"
#include "sim/BoxEngine.h"
#include "sim/program/BoxFiles.h"
#include "sim/program/DeviceLink.h"
#include "sim/program/OrbaSimArgs.h"
#include "sim/program/PtyServer.h"
#include "sim/pty/PseudoTerminal.h"

#include <exception>
#include <iostream>

namespace {

// Writes the files asked for; false when one could not be written.
bool WriteFiles(const marbek::sim::BoxEngine& box, const marbek::sim::OrbaSimArgs& args) {
    bool ok = true;
    const auto say = [&ok](const Result<void>& written) {
        if (!written) {
            std::cerr << "orba-sim: " << written.Why() << '\n';
            ok = false;
        }
    };
    if (!args.sramOut.empty()) {
        say(marbek::sim::WriteSramFile(box, args.sramOut));
    }
    if (!args.transcriptOut.empty()) {
        say(marbek::sim::WriteTranscriptFile(box, args.transcriptOut));
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    using namespace marbek::sim;
    OrbaSimArgs args;
    if (const auto exitStatus = ParseOrbaSimArgs(argc, argv, args)) {
        return *exitStatus;
    }
    try {
        // Signals first: a stop that comes right after the path was printed
        // must already end the loop cleanly.
        const auto stop = marbek::os::InstallStopSignals();
        if (!stop) {
            std::cerr << "orba-sim: " << stop.Why() << '\n';
            return 1;
        }
        PseudoTerminal pty;
        // The link exists before the path is printed, so whoever reads the
        // path may use the link at once.
        const DeviceLink link(args.link, pty.SlavePath());
        BoxEngine box(args.box);
        std::cout << pty.SlavePath() << std::endl;

        ServeEnd end = ServeEnd::Stopped;
        try {
            end = ServeBox(box, pty, *stop);
        } catch (const std::exception& e) {
            // What the box received so far is still worth keeping.
            std::cerr << "orba-sim: " << e.what() << '\n';
            (void)WriteFiles(box, args);
            return 1;
        }
        if (end == ServeEnd::HungUp) {
            pty.Close();
            std::cerr << "orba-sim: hung up after " << box.ReceivedCount() << " bytes\n";
        }
        return WriteFiles(box, args) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "orba-sim: " << e.what() << '\n';
        return 1;
    }
}
