// Port texts of the network ports: which name a network port, and which
// are of its form.
#include "ports/net/NetAddress.h"

#include "ports/net/NetPortFactory.h"
#include "ports/net/RawSocketPort.h"

#include <gtest/gtest.h>

namespace marbek {
namespace {

// One text and the parts expected from it. host and hostPort differ for IPv6: the host is ::1
// without brackets, but HostPort() puts them back, as in [::1]:2000.
struct GoodAddress {
    const char* text;
    NetScheme scheme;
    const char* host;
    const char* port;
    const char* hostPort;
};

// The scheme is matched in either case, while the host keeps its case. Ports 1 and 65535 are the
// two ends of the accepted range.
TEST(NetAddress, GoodTextsAreSplitAsTyped) {
    const GoodAddress cases[] = {
        {"rfc2217://127.0.0.1:7722", NetScheme::Rfc2217, "127.0.0.1", "7722", "127.0.0.1:7722"},
        {"socket://box.local:1", NetScheme::RawSocket, "box.local", "1", "box.local:1"},
        {"RFC2217://Box:65535", NetScheme::Rfc2217, "Box", "65535", "Box:65535"},
        {"socket://[::1]:2000", NetScheme::RawSocket, "::1", "2000", "[::1]:2000"},
    };
    for (const GoodAddress& c : cases) {
        const Result<NetAddress> address = ParseNetAddress(c.text);
        ASSERT_TRUE(address) << c.text << ": " << address.Why();
        EXPECT_EQ(address->scheme, c.scheme) << c.text;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
        EXPECT_EQ(address->HostPort(), c.hostPort) << c.text;
    }
}

// 0 and 65536 lie just outside the port range; an IPv6 host needs its brackets, and a name may not
// have them.
TEST(NetAddress, MalformedTextsAreRefusedWithTheForm) {
    const char* const cases[] = {
        "rfc2217://",           "rfc2217://host",
        "rfc2217://host:",      "rfc2217://host:0",
        "rfc2217://host:65536", "rfc2217://host:12ab",
        "rfc2217://:80",        "rfc2217://host:80/",
        "rfc2217://::1:80",     "rfc2217://a b:80",
        "socket://host:80?x=1", "socket://[host]:80",
        "socket://[::1]80",     "socket://h\n:80",
        "socket://host:+80",    "socket://user@host:80",
    };
    for (const char* text : cases) {
        const Result<NetAddress> address = ParseNetAddress(text);
        EXPECT_FALSE(address) << text;
        // Only the start is compared, because the rest of the message names the scheme, which
        // differs between the cases.
        EXPECT_TRUE(address.Why().starts_with("not of the form ")) << text << ": " << address.Why();
        // The scheme is still recognised in a malformed text, so a mistyped network address is not
        // taken for a device name.
        EXPECT_TRUE(NetSchemeOf(text).has_value()) << text;
    }
}

TEST(NetAddress, OtherPortTextsAreNoNetworkPorts) {
    for (const char* text :
         {"/dev/ttyUSB0", "COM5", "ORBA simulator", "", "rfc2217:/host:1", "tcp://host:1"}) {
        EXPECT_FALSE(NetSchemeOf(text).has_value()) << text;
        EXPECT_FALSE(IsNetworkPortText(text)) << text;
        // With no scheme recognised, the message names both forms.
        EXPECT_EQ(ParseNetAddress(text).Why(),
                  "not of the form rfc2217:// or socket://HOST:PORT (PORT 1 to 65535)")
            << text;
    }
}

// Making a port does not connect it, so no server has to listen on these addresses. The device
// name is the text as typed, capital S included, not one rebuilt from the parsed address.
TEST(NetAddress, FactoryMakesThePortOfTheScheme) {
    const std::string rfcText = "rfc2217://127.0.0.1:7722";
    const auto rfc = MakeNetworkPort(rfcText, *ParseNetAddress(rfcText));
    ASSERT_NE(dynamic_cast<Rfc2217Port*>(rfc.get()), nullptr);
    EXPECT_EQ(rfc->DeviceName(), rfcText);
    EXPECT_FALSE(rfc->IsOpen());
    const std::string rawText = "Socket://127.0.0.1:7723";
    const auto raw = MakeNetworkPort(rawText, *ParseNetAddress(rawText));
    ASSERT_NE(dynamic_cast<RawSocketPort*>(raw.get()), nullptr);
    EXPECT_EQ(raw->DeviceName(), rawText);
}

} // namespace
} // namespace marbek
