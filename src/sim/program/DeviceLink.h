#pragma once

#include <string>

namespace marbek::sim {

// A symbolic link at a fixed path to orba-sim's pseudo-terminal, so that a
// host can be configured once (say /tmp/orba) although the pseudo-terminal's
// number changes from run to run.
//
// An existing symbolic link at that path is replaced; any other existing file
// is never touched (the constructor throws std::runtime_error instead). The
// destructor removes the link, but only while it is still the one made here:
// a file that someone else put there meanwhile stays.
class DeviceLink {
  public:
    // An empty linkPath makes no link.
    DeviceLink(std::string linkPath, std::string target);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

  private:
    std::string linkPath_;
    std::string target_;
};

} // namespace marbek::sim
