/*
 * Runs a ser2net server for one test. The constructor picks a free loopback port, writes a YAML
 * configuration for it, starts the program through a shell and returns only once the port accepts
 * connections, so a constructed object can be used at once. The address methods build their text
 * from that same stored port.
 */
#include "Ser2net.h"

#include "support/Loopback.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace marbek::test {
namespace {

constexpr int kStartMs = 5000;

std::string Configuration(const std::string& device, Ser2net::Accepter accepter, int port) {
    const std::string protocol = accepter == Ser2net::Accepter::Rfc2217 ? "telnet(rfc2217)," : "";
    // chardelay off: ser2net would otherwise hold each answer byte back for
    // a couple of milliseconds in case more follow, which only slows the tests.
    return "connection: &box\n"
           "  accepter: " +
           protocol + "tcp,127.0.0.1," + std::to_string(port) +
           "\n"
           "  connector: serialdev," +
           device +
           ",115200n82,local\n"
           "  options:\n"
           "    chardelay: false\n";
}

} // namespace

std::string Ser2net::Program() {
    std::string folders = "/usr/sbin:/sbin:/usr/local/sbin";
    if (const char* path = std::getenv("PATH")) {
        // PATH goes first, so a copy found there wins over one in the sbin folders.
        folders = std::string(path) + ":" + folders;
    }
    std::istringstream list(folders);
    for (std::string folder; std::getline(list, folder, ':');) {
        const std::filesystem::path program = std::filesystem::path(folder) / "ser2net";
        // An empty entry, as in "/usr/bin::/bin", is skipped: joined with the name it would give a
        // path relative to the current folder.
        if (!folder.empty() && ::access(program.c_str(), X_OK) == 0) {
            return program.string();
        }
    }
    return {};
}

Ser2net::Ser2net(const TempDir& dir, const std::string& device, Accepter accepter)
    : accepter_(accepter), port_(FreeLoopbackPort()) {
    // The port in both names keeps the files of two servers in one folder apart.
    const std::string config = dir.File("ser2net-" + std::to_string(port_) + ".yaml");
    const std::string log = dir.File("ser2net-" + std::to_string(port_) + ".log");
    WriteText(config, Configuration(device, accepter, port_));
    // exec keeps the process id: the shell only sends stderr to the log.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/sh", "-c",
                                 "exec " + ShellQuote(Program()) + " -n -d -c " +
                                     ShellQuote(config) + " 2>" + ShellQuote(log)});
    if (!AwaitListening(port_, kStartMs)) {
        throw std::runtime_error("ser2net does not listen on 127.0.0.1:" + std::to_string(port_) +
                                 ": " + ReadText(log));
    }
}

std::string Ser2net::Url() const {
    return (accepter_ == Accepter::Rfc2217 ? "rfc2217://" : "socket://") + HostPort();
}

std::string Ser2net::HostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

// Only the process ends: port_ stays, so Url and HostPort still name the old address afterwards.
void Ser2net::Kill() {
    (void)process_->Stop(SIGKILL);
}

void PrintTo(Ser2net::Accepter accepter, std::ostream* out) {
    *out << (accepter == Ser2net::Accepter::Rfc2217 ? "rfc2217://" : "socket://");
}

} // namespace marbek::test
