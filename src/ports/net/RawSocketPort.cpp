/*
 * Copies bytes unchanged in both directions between NetPort and the connection, and answers a DTR
 * change with a PortError.
 */
#include "ports/net/RawSocketPort.h"

namespace marbek {

void RawSocketPort::Decode(const std::uint8_t* bytes, std::size_t count, std::string& data) {
    data.append(reinterpret_cast<const char*>(bytes), count);
}

std::string RawSocketPort::Encode(std::string_view data) {
    return std::string(data);
}

void RawSocketPort::ChangeDtr(bool /*active*/) {
    throw PortError(DeviceName() + ": no DTR line over a raw socket");
}

} // namespace marbek
