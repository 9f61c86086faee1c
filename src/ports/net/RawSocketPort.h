#pragma once

#include "ports/net/NetPort.h"

namespace marbek {

// The port contract over a raw TCP socket ("socket://HOST:PORT"): the
// serial bytes travel as they are, in both directions. The line settings
// are the server's own (ser2net's configuration): a raw socket cannot carry
// them, nor DTR.
class RawSocketPort final : public NetPort {
  public:
    // deviceName: the port text the address was read from.
    RawSocketPort(std::string deviceName, NetAddress address)
        : NetPort(std::move(deviceName), std::move(address)) {}

  private:
    void Decode(const std::uint8_t* bytes, std::size_t count, std::string& data) override;
    [[nodiscard]] std::string Encode(std::string_view data) override;
    // Throws PortError: there is no DTR line over a raw socket.
    void ChangeDtr(bool active) override;
};

} // namespace marbek
