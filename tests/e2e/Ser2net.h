#pragma once

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <memory>
#include <ostream>
#include <string>

namespace marbek::test {

// ser2net (Debian package ser2net) serving a device on 127.0.0.1, at a
// free port, for one test: `ser2net -n -d -c FILE` with a configuration
// written to the test's folder, its stderr to a file there. Ended by its
// process id when the object goes, or by Kill.
class Ser2net {
  public:
    enum class Accepter { Rfc2217, Raw };

    // The ser2net program (looked for in PATH and the sbin folders), or ""
    // when it is not installed.
    [[nodiscard]] static std::string Program();

    // Starts it in front of device (a pseudo-terminal), 115200 8N2, and
    // waits up to 5 s until it listens. Throws when it does not.
    Ser2net(const TempDir& dir, const std::string& device, Accepter accepter);

    // "rfc2217://127.0.0.1:PORT" or "socket://127.0.0.1:PORT".
    [[nodiscard]] std::string Url() const;
    [[nodiscard]] std::string HostPort() const;
    [[nodiscard]] int Port() const noexcept { return port_; }

    // Ends it with SIGKILL, as a server that goes away.
    void Kill();

  private:
    Accepter accepter_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

// The scheme of the accepter, in test names and failures.
void PrintTo(Ser2net::Accepter accepter, std::ostream* out);

} // namespace marbek::test
