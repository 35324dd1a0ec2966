"""ser2net serving a pseudo-terminal that the test plays, for the end-to-end
tests of network ports. It is started with a configuration file of the
test's own (never the package's, which serves the machine's real ports),
listens on 127.0.0.1 on a free port, and is stopped at the test's end:

    server = ser2net_peer.serve(testcase, peer.path, "rfc2217")   # or "tcp"
    env = {"NAVETTE_COM1": server.name}     # rfc2217://127.0.0.1:PORT, tcp://...
    server.wait_for_client()                # ser2net has taken a connection
    server.stop()                           # as a server switched off mid-transfer
"""

import shutil
import socket
import subprocess
import time
from pathlib import Path

import harness

ACCEPTERS = {"rfc2217": "telnet(rfc2217),tcp", "tcp": "tcp"}
ESTABLISHED = "01"
LISTENING = "0A"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def sockets_on(port, state):
    """The local sockets of /proc/net/tcp on 127.0.0.1:port in that state.
    Looking there, rather than connecting, leaves ser2net's device closed."""
    wanted = f"0100007F:{port:04X}"
    lines = Path("/proc/net/tcp").read_text().splitlines()[1:]
    return [l for l in lines if l.split()[1] == wanted and l.split()[3] == state]


class Server:
    def __init__(self, testcase, pty_path, kind):
        if shutil.which("ser2net") is None:
            raise AssertionError("ser2net is not installed (tools/dev installs it)")
        directory = harness.temp_dir(testcase)
        self.port = free_port()
        self.name = f"{kind}://127.0.0.1:{self.port}"
        config = directory / "ser2net.yaml"
        config.write_text(
            "%YAML 1.1\n"
            "---\n"
            "connection: &line\n"
            f"    accepter: {ACCEPTERS[kind]},127.0.0.1,{self.port}\n"
            f"    connector: serialdev,{pty_path},9600n81,local\n"
            "    options:\n"
            "      chardelay: false\n"
            "      dev-to-net-bufsize: 4096\n")
        self._log = open(directory / "ser2net.log", "wb")
        self._process = subprocess.Popen(
            ["ser2net", "-d", "-u", "-P", str(directory / "ser2net.pid"), "-c", str(config)],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log)
        self._wait(lambda: sockets_on(self.port, LISTENING), "to listen")

    def _wait(self, condition, what):
        deadline = time.monotonic() + harness.DEFAULT_TIMEOUT
        while not condition():
            if self._process.poll() is not None or time.monotonic() >= deadline:
                self._log.flush()
                raise AssertionError(f"ser2net did not come {what}:\n" +
                                     Path(self._log.name).read_text(errors="replace"))
            time.sleep(harness.POLL_SECONDS)

    def wait_for_client(self):
        """Until ser2net holds a connection (and so has opened its device)."""
        self._wait(lambda: sockets_on(self.port, ESTABLISHED), "to take a client")
        # The device is opened as the connection is taken.
        time.sleep(0.2)

    def stop(self):
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=harness.DEFAULT_TIMEOUT)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait(timeout=harness.DEFAULT_TIMEOUT)
        self._log.close()


def serve(testcase, pty_path, kind):
    """ser2net serving pty_path as kind ("rfc2217" or "tcp"), stopped at the test's end."""
    server = Server(testcase, pty_path, kind)
    testcase.addCleanup(server.stop)
    return server
