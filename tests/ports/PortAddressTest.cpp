// A port text read once into what it names, and the one factory that makes
// the port from it.
#include "ports/PortAddress.h"

#include "PortTestHelpers.h"
#include "ports/PortMaker.h"
#include "ports/net/RawSocketPort.h"
#include "ports/net/Rfc2217Port.h"
#include "ports/posix/TermiosComPort.h"
#include "sim/InMemoryPort.h"
#include "sim/SimClock.h"

#include <gtest/gtest.h>
#include <variant>

namespace marbek {
namespace {

enum class Kind { Serial, Network, Simulated };

// Serial is what remains: an address that holds no NetAddress and is not the simulated box.
Kind KindOf(const PortAddress& address) {
    if (std::holds_alternative<NetAddress>(address.kind)) {
        return Kind::Network;
    }
    return address.IsSimulatedBox() ? Kind::Simulated : Kind::Serial;
}

struct GoodText {
    const char* text;
    Kind kind;
};

// Reading a text does not look for the device: a non-empty text with neither a network scheme nor
// the simulator's exact name counts as serial, even if no such device exists.
TEST(PortAddress, EveryFormIsReadOnceAndKeepsItsText) {
    const GoodText cases[] = {
        {"/dev/ttyUSB0", Kind::Serial},
        {"ttyUSB0", Kind::Serial},
        {"/dev/pts/3", Kind::Serial},
        {"COM5", Kind::Serial},
        {"\\\\.\\COM12", Kind::Serial},
        {"no interface found", Kind::Serial}, // the window never makes a port for it
        {"rfc2217://127.0.0.1:7722", Kind::Network},
        {"RFC2217://Box:1", Kind::Network},
        {"Socket://[::1]:2000", Kind::Network},
        {"socket://box.local:65535", Kind::Network},
        {"ORBA simulator", Kind::Simulated},
        // Only the exact name is the simulated box; anything else is a device.
        {"orba simulator", Kind::Serial},
        {" ORBA simulator", Kind::Serial},
        {"tcp://host:1", Kind::Serial},
        {"rfc2217:/host:1", Kind::Serial},
    };
    for (const GoodText& c : cases) {
        const Result<PortAddress> address = ParsePortAddress(c.text);
        ASSERT_TRUE(address) << c.text << ": " << address.Why();
        EXPECT_EQ(address->text, c.text);
        EXPECT_EQ(KindOf(*address), c.kind) << c.text;
    }
}

TEST(PortAddress, NetworkPartsAreSplitOnce) {
    const Result<PortAddress> address = ParsePortAddress("RFC2217://[::1]:7722");
    ASSERT_TRUE(address) << address.Why();
    // std::get throws if the address holds another kind, so this line also checks that the text
    // was read as a network port.
    const NetAddress& net = std::get<NetAddress>(address->kind);
    EXPECT_EQ(net.scheme, NetScheme::Rfc2217);
    EXPECT_EQ(net.host, "::1");
    EXPECT_EQ(net.port, "7722");
}

struct BadText {
    const char* text;
    const char* why;
};

TEST(PortAddress, BadTextsSayWhy) {
    const BadText cases[] = {
        {"", "no device named"},
        {"rfc2217://", "not of the form rfc2217://HOST:PORT (PORT 1 to 65535)"},
        {"rfc2217://host", "not of the form rfc2217://HOST:PORT (PORT 1 to 65535)"},
        {"RFC2217://host:0", "not of the form rfc2217://HOST:PORT (PORT 1 to 65535)"},
        {"socket://host:65536", "not of the form socket://HOST:PORT (PORT 1 to 65535)"},
        {"SOCKET://user@host:80", "not of the form socket://HOST:PORT (PORT 1 to 65535)"},
        {"socket://host:80/", "not of the form socket://HOST:PORT (PORT 1 to 65535)"},
    };
    for (const BadText& c : cases) {
        const Result<PortAddress> address = ParsePortAddress(c.text);
        EXPECT_FALSE(address) << c.text;
        EXPECT_EQ(address.Why(), c.why) << c.text;
    }
}

// The factory makes the port the address names, closed, with its device
// from the start.
class Maker : public testing::Test {
  protected:
    // Reads the text, makes its port and checks what holds for each kind: it starts closed and
    // carries the text as its device name.
    std::unique_ptr<ComPort> Make(PortMaker& maker, const char* text) {
        const Result<PortAddress> address = ParsePortAddress(text);
        // EXPECT and not ASSERT, since ASSERT returns without a value and so cannot stand in a
        // function that returns a port.
        EXPECT_TRUE(address) << text;
        std::unique_ptr<ComPort> port = maker.MakePort(*address);
        EXPECT_FALSE(port->IsOpen()) << text;
        EXPECT_EQ(port->DeviceName(), text);
        return port;
    }

    sim::SimClock clock;
};

// The ports are made but never opened, so neither the serial device nor the two servers need to
// exist. The cast gives null if the maker chose another class.
TEST_F(Maker, EachKindOfAddressGetsItsPort) {
    PortMaker maker(clock, {}, sim::BoxOptions{});
    EXPECT_NE(dynamic_cast<TermiosComPort*>(Make(maker, "/dev/ttyUSB0").get()), nullptr);
    EXPECT_NE(dynamic_cast<Rfc2217Port*>(Make(maker, "Rfc2217://127.0.0.1:7722").get()), nullptr);
    EXPECT_NE(dynamic_cast<RawSocketPort*>(Make(maker, "socket://127.0.0.1:7723").get()), nullptr);
    EXPECT_NE(dynamic_cast<sim::InMemoryPort*>(Make(maker, "ORBA simulator").get()), nullptr);
}

// Each pass makes a new port and closes it again, while the box stays with the maker. As the
// passes ask for half 2 and then half 1, at least one of them is a real change, whichever half the
// box starts with.
TEST_F(Maker, TheSimulatedBoxIsOneBoxForEveryPort) {
    PortMaker maker(clock, {}, sim::BoxOptions{});
    ASSERT_NE(maker.Box(), nullptr);
    const Result<PortAddress> address = ParsePortAddress("ORBA simulator");
    // Each port switches the box's active half; the box it reads is the one.
    for (const char half : {'2', '1'}) {
        const std::unique_ptr<ComPort> port = maker.MakePort(*address);
        port->Open();
        for (const char c : {'I', half}) {
            port->WriteChar(c);
            EXPECT_EQ(port->ReadChar(), sim::BoxEngine::kAck);
        }
        port->Close();
        // Subtracting '0' turns the digit into its number: '2' gives 2.
        EXPECT_EQ(maker.Box()->ActiveHalf(), half - '0');
    }
}

// Without box options the maker has no box. The name still parses as an address; it is MakePort
// that refuses it, with a PortError that names the option to use.
TEST_F(Maker, NoSimulatedBoxUnlessOffered) {
    PortMaker maker(clock);
    EXPECT_EQ(maker.Box(), nullptr);
    EXPECT_EQ(test::PortErrorOf([&] { (void)maker.MakePort(*ParsePortAddress("ORBA simulator")); }),
              "Cannot open ORBA simulator: the simulated box runs only with --simulator");
}

} // namespace
} // namespace marbek
