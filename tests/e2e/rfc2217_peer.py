"""An RFC 2217 device server for the end-to-end tests, built on pyserial's
serial.rfc2217.PortManager: it serves one pseudo-terminal on 127.0.0.1 (a
free port), one client at a time (a second one is accepted by the system and
then hears nothing until the first leaves, as pyserial's own server does).

A pseudo-terminal refuses 5-7 data bits and parity and has no modem lines, so
the served port is a Serial subclass that applies only the speed and the stop
bits, keeps the rest as values, and whose CTS, DSR, RI and CD are what the
test says:

    server = rfc2217_peer.serve(testcase, peer.path)   # stopped at the test's end
    env = {"NAVETTE_COM1": server.name}                # rfc2217://127.0.0.1:PORT
    server.set_lines(cts=False)                        # reported to the client
    server.suspend(); server.resume()                  # FLOWCONTROL-SUSPEND / -RESUME
    server.stop()                                      # the client sees the connection end
"""

import socket
import sys
import termios
import threading

try:
    import serial
except ImportError:
    # Debian's python3-serial, when the tests run on another Python 3 (it is
    # pure Python).
    sys.path.append("/usr/lib/python3/dist-packages")
    import serial
import serial.rfc2217

# Modem lines as a device server reports them to its client.
LINES_ON = {"cts": True, "dsr": True, "ri": False, "cd": True}


class PtyPort(serial.Serial):
    """A pseudo-terminal as the device server's serial port."""

    def __init__(self, path, lines):
        self._lines = lines
        self.dtr_state = None
        self.rts_state = None
        self._opening = False
        super().__init__()
        self.port = path
        self.timeout = 0.1  # so that the reading thread sees the end of the session

    def open(self):
        # The peer counts the flushes of its line as the client's openings:
        # the server's own opening is none of them.
        self._opening = True
        try:
            super().open()
        finally:
            self._opening = False

    def _reset_input_buffer(self):
        if not self._opening:
            super()._reset_input_buffer()

    def _reconfigure_port(self, force_update=False):
        if self.fd is None:
            return
        attributes = termios.tcgetattr(self.fd)
        speed = getattr(termios, f"B{self._baudrate}", None)
        if speed is not None:
            attributes[4] = attributes[5] = speed
        if self._stopbits == serial.STOPBITS_ONE:
            attributes[2] &= ~termios.CSTOPB
        else:
            attributes[2] |= termios.CSTOPB
        termios.tcsetattr(self.fd, termios.TCSANOW, attributes)

    def _update_dtr_state(self):
        self.dtr_state = self._dtr_state

    def _update_rts_state(self):
        self.rts_state = self._rts_state

    @property
    def cts(self):
        return self._lines["cts"]

    @property
    def dsr(self):
        return self._lines["dsr"]

    @property
    def ri(self):
        return self._lines["ri"]

    @property
    def cd(self):
        return self._lines["cd"]


class Server:
    def __init__(self, pty_path, lines=None):
        self._lines = dict(LINES_ON if lines is None else lines)
        self.port = PtyPort(pty_path, self._lines)
        self.port.open()
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(4)
        self.name = f"rfc2217://127.0.0.1:{self._listener.getsockname()[1]}"
        self._lock = threading.Lock()
        self._client = None
        self._manager = None
        self._alive = True
        self.sessions = 0
        # Tells each client to hold its data from the start, until resume().
        self.suspend_at_connection = False
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    # What the client's session would write on the connection.
    def write(self, data):
        with self._lock:
            if self._client is not None:
                try:
                    self._client.sendall(data)
                except OSError:
                    pass

    def _serve(self):
        while self._alive:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self._lock:
                self._client = client
                self.sessions += 1
            # The manager negotiates as it is made, through write().
            manager = serial.rfc2217.PortManager(self.port, self)
            with self._lock:
                self._manager = manager
            if self.suspend_at_connection:
                self.suspend()
            session = threading.Event()
            reader = threading.Thread(target=self._to_client, args=(session,), daemon=True)
            reader.start()
            try:
                while self._alive:
                    data = client.recv(65536)
                    if not data:
                        break
                    self.port.write(b"".join(manager.filter(data)))
            except OSError:
                pass
            session.set()
            reader.join()
            with self._lock:
                self._client = None
                self._manager = None
            client.close()

    def _to_client(self, session):
        while not session.is_set() and self._alive:
            try:
                data = self.port.read(self.port.in_waiting or 1)
            except (serial.SerialException, OSError):
                return
            if data:
                with self._lock:
                    manager = self._manager
                if manager is not None:
                    self.write(b"".join(manager.escape(data)))

    def set_lines(self, **lines):
        """Sets CTS, DSR, RI or CD and reports the change to the client."""
        self._lines.update(lines)
        with self._lock:
            manager = self._manager
        if manager is not None:
            manager.check_modem_lines()

    def _server_command(self, code):
        with self._lock:
            manager = self._manager
        if manager is not None:
            manager.rfc2217_send_subnegotiation(code)

    def suspend(self):
        """Asks the client to stop sending (FLOWCONTROL-SUSPEND)."""
        self._server_command(serial.rfc2217.SERVER_FLOWCONTROL_SUSPEND)

    def resume(self):
        self._server_command(serial.rfc2217.SERVER_FLOWCONTROL_RESUME)

    def stop(self):
        """The server goes away: its client sees the connection end."""
        self._alive = False
        # Closing alone would not wake the accept() in progress.
        try:
            self._listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._listener.close()
        with self._lock:
            if self._client is not None:
                try:
                    self._client.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        # A write to a line that nobody reads would block for ever.
        self.port.cancel_write()
        self.port.cancel_read()
        self._thread.join(timeout=10)
        self.port.close()


def serve(testcase, pty_path, lines=None):
    """A Server for pty_path, stopped at the end of testcase."""
    server = Server(pty_path, lines)
    testcase.addCleanup(server.stop)
    return server
