"""ser2net (Debian package ser2net) in front of orba-sim's pseudo-terminal,
on 127.0.0.1 at a free port, for the download rows over the network.

`ser2net -n -d -c FILE` runs in the foreground with a configuration of its
own; it is ended by its process id. Only the loopback address is used."""
import os
import shutil
import socket
import subprocess
import time

START_S = 5.0


def program():
    """The ser2net program, or None when it is not installed (it lives in
    /usr/sbin, which a user's PATH may lack)."""
    return shutil.which("ser2net") or shutil.which("ser2net", path="/usr/sbin:/sbin:/usr/local/sbin")


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _listening(port):
    """True when /proc/net/tcp lists 127.0.0.1:port as listening. Read
    there rather than tried with a connection, which ser2net would take as a
    session of its own."""
    wanted = f"0100007F:{port:04X}"
    with open("/proc/net/tcp") as table:
        next(table)
        return any(fields[1] == wanted and fields[3] == "0A" for fields in (line.split() for line in table))


class Ser2net:
    """One ser2net serving device: `rfc2217://127.0.0.1:PORT` (telnet with
    RFC 2217) or `socket://127.0.0.1:PORT` (raw). chardelay False turns off
    ser2net's wait for more characters before it sends what the device said
    (by default it waits up to 20 character times, at least 1 ms)."""

    def __init__(self, device, tmp, rfc2217=True, chardelay=True):
        self.port = _free_port()
        scheme, accepter = ("rfc2217", "telnet(rfc2217),tcp") if rfc2217 else ("socket", "tcp")
        self.url = f"{scheme}://127.0.0.1:{self.port}"
        config = os.path.join(tmp, "ser2net.yaml")
        with open(config, "w") as f:
            f.write("connection: &box\n"
                    f"  accepter: {accepter},127.0.0.1,{self.port}\n"
                    f"  connector: serialdev,{device},115200n82,local\n"
                    "  options:\n"
                    f"    chardelay: {'true' if chardelay else 'false'}\n")
        self.log = os.path.join(tmp, "ser2net.log")
        with open(self.log, "w") as log:
            self.process = subprocess.Popen([program(), "-n", "-d", "-c", config],
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        deadline = time.monotonic() + START_S
        while not _listening(self.port):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                with open(self.log) as log:
                    raise SystemExit(f"bench/run: ser2net does not listen on 127.0.0.1:{self.port}:\n{log.read()}")
            time.sleep(0.01)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=10)
