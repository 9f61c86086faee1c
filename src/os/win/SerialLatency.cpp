#include "os/SerialLatency.h"

namespace marbek::os {
namespace {

// A USB adapter's latency timer is a setting of its Windows driver (the
// device's advanced port settings), not a flag a program sets on an open
// port: there is nothing here to set or to restore.
class NoSerialFlags final : public SerialFlags {
  public:
    std::optional<int> Get(int /*fd*/) override { return std::nullopt; }
    bool Set(int /*fd*/, int /*flags*/) override { return false; }
};

} // namespace

SerialFlags& SystemSerialFlags() {
    static NoSerialFlags flags;
    return flags;
}

std::optional<int> EnableLowLatency(int /*fd*/, SerialFlags& /*flags*/) {
    return std::nullopt;
}

void RestoreSerialFlags(int /*fd*/, int /*saved*/, SerialFlags& /*flags*/) {}

} // namespace marbek::os
