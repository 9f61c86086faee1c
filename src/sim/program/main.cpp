#include "DeviceLink.h"
#include "OrbaSimArgs.h"
#include "PseudoTerminal.h"
#include "PtyServer.h"
#include "os/StopSignals.h"
#include "sim/BoxEngine.h"
#include "sim/BoxFiles.h"

#include <exception>
#include <iostream>

namespace {

// Writes the files asked for; false when one could not be written.
bool WriteFiles(const marbek::sim::BoxEngine& box, const marbek::sim::OrbaSimArgs& args) {
    bool ok = true;
    std::string error;
    if (!args.sramOut.empty() && !marbek::sim::WriteSramFile(box, args.sramOut, error)) {
        std::cerr << "orba-sim: " << error << '\n';
        ok = false;
    }
    if (!args.transcriptOut.empty() &&
        !marbek::sim::WriteTranscriptFile(box, args.transcriptOut, error)) {
        std::cerr << "orba-sim: " << error << '\n';
        ok = false;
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
        const int stopFd = marbek::os::InstallStopSignals();
        PseudoTerminal pty;
        // The link exists before the path is printed, so whoever reads the
        // path may use the link at once.
        const DeviceLink link(args.link, pty.SlavePath());
        BoxEngine box(args.box);
        std::cout << pty.SlavePath() << std::endl;

        ServeEnd end = ServeEnd::Stopped;
        try {
            end = ServeBox(box, pty, stopFd);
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
