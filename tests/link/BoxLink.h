#pragma once

#include "link/Link.h"
#include "link/TransferLog.h"
#include "sim/BoxEngine.h"
#include "sim/InMemoryPort.h"
#include "sim/SimClock.h"

#include <string>
#include <vector>

namespace marbek::test {

// The link wired to the simulated box in memory, on a clock the test drives,
// with the memo and progress collected.
struct BoxLink {
    explicit BoxLink(sim::BoxOptions options = {}) : box(std::move(options)), port(box, clock) {
        link.port = &port;
        link.choice = {0, "ORBA simulator"};
        link.clock = &clock;
    }

    // Adds a fault to the box (faults are read as bytes arrive).
    static sim::BoxOptions WithFault(sim::BoxFault fault, sim::BoxOptions options = {}) {
        options.faults.push_back(fault);
        return options;
    }

    MemoSink Memo() {
        return [this](const std::string& line) { memo.push_back(line); };
    }

    sim::SimClock clock;
    sim::BoxEngine box;
    sim::InMemoryPort port;
    Link link;
    std::vector<std::string> memo;
};

} // namespace marbek::test
