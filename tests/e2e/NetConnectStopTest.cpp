// The connection to a network port while the server's name does not
// resolve: a resolver that takes every query and never answers, on
// 127.0.0.1:53 of a network namespace of the test's own (a user namespace
// makes that possible without root), with /etc/resolv.conf pointing at it
// there alone. The lookup is bounded like the connect, and a stop signal
// ends it at once.
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace marbek {
namespace {

using test::ShellQuote;

constexpr const char* kSilentResolver = R"(
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
s.settimeout(20)
open(sys.argv[1], "w").close()
try:
    s.recvfrom(512)
    open(sys.argv[2], "w").close()
    while True:
        s.recvfrom(512)
except OSError:
    pass
)";

bool CanMakeNamespaces() {
    return test::RunCommand("unshare -rnm true 2>/dev/null").exitCode == 0;
}

class SilentResolver : public testing::Test {
  protected:
    void SetUp() override {
        if (!CanMakeNamespaces()) {
            GTEST_SKIP() << "this system does not let a user make namespaces (unshare -rnm)";
        }
        test::WriteText(dir.File("resolv.conf"), "nameserver 127.0.0.1\noptions attempts:2\n");
        test::WriteText(dir.File("resolver.py"), kSilentResolver);
    }

    // Starts `marbek-cli args` in the namespace once the resolver listens;
    // marbek-cli's stdout goes to a file, and the first line of the
    // script's stdout is "pid N" of marbek-cli, printed once the
    // resolver has its first query (so the command is in its lookup, past
    // setting up its stop signals) or the command has ended. The script ends
    // the resolver by its process id when marbek-cli has ended, and exits
    // with marbek-cli's status.
    std::unique_ptr<test::ChildProcess> StartCli(const std::string& args) {
        // The resolver makes these files once it listens and once it is
        // asked; files from a start before would let the script go on early.
        const std::string listening = ShellQuote(dir.File("listening"));
        const std::string asked = ShellQuote(dir.File("asked"));
        std::filesystem::remove(dir.File("listening"));
        std::filesystem::remove(dir.File("asked"));
        const std::string script =
            "ip link set lo up && mount --bind " + ShellQuote(dir.File("resolv.conf")) +
            " /etc/resolv.conf || exit 90\n" + ShellQuote(MARBEK_PYTHON3) + " " +
            ShellQuote(dir.File("resolver.py")) + " " + listening + " " + asked +
            " & dns=$!\n"
            "n=0; while [ ! -e " +
            listening + " ] && [ $n -lt 100 ]; do sleep 0.05; n=$((n+1)); done\n" +
            ShellQuote(MARBEK_CLI) + " " + args + " >" + ShellQuote(dir.File("stdout")) +
            " & cli=$!\n"
            "n=0; while [ ! -e " +
            asked +
            " ] && kill -0 $cli 2>/dev/null && [ $n -lt 160 ]; do sleep 0.05; n=$((n+1)); done\n"
            "echo \"pid $cli\"\nwait $cli; status=$?\nkill $dns\nexit $status\n";
        auto child = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c", "exec unshare -rnm sh -c \"$1\"", "sh",
                                     script},
            test::ErrorOutput::Capture);
        const std::string first = child->ReadLine(10000);
        EXPECT_EQ(first.rfind("pid ", 0), 0U) << first;
        cliPid = std::stoi(first.substr(4));
        return child;
    }

    test::TempDir dir;
    pid_t cliPid = -1;
};

TEST_F(SilentResolver, LookupIsBoundedLikeTheConnect) {
    const auto child = StartCli("test --port rfc2217://box.example:7000");
    EXPECT_EQ(child->Stop(0, 9000), 1);
    const auto err = test::Lines(child->ReadErrorsToEnd());
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), "marbek-cli: cannot connect to box.example:7000: the name box.example "
                          "was not found within 3000 ms");
}

TEST_F(SilentResolver, StopSignalEndsTheLookupAtOnce) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const auto child = StartCli("send --port socket://box.example:7000 " +
                                    ShellQuote(std::string(MARBEK_EXAMPLES) + "/demo.hex"));
        ASSERT_EQ(::kill(cliPid, signal), 0) << std::strerror(errno);
        // Well before the lookup's own bound of 3 s would end it.
        EXPECT_EQ(child->Stop(0, 2500), 128 + signal);
        const auto err = test::Lines(child->ReadErrorsToEnd());
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back(), "marbek-cli: send cancelled");
    }
}

} // namespace
} // namespace marbek
