"""End-to-end harness: the real navette binary in a private tmux server at
80x25, its screen read back as cells (glyph, PC foreground, PC background),
keys sent by tmux key name, and a pseudo-terminal playing the peer on the
serial line.

Every wait has a bound; a wait that runs out fails with a dump of the screen.
"""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import termios
import threading
import time
import tty
import uuid
from pathlib import Path

ROWS = 25
COLUMNS = 80
POLL_SECONDS = 0.05
DEFAULT_TIMEOUT = 10.0


def navette_bin():
    path = os.environ.get("NAVETTE_BIN")
    if not path:
        raise RuntimeError("NAVETTE_BIN must name the navette binary under test")
    return path


def _terminfo_exists(name):
    dirs = [os.path.expanduser("~/.terminfo"), "/etc/terminfo", "/lib/terminfo",
            "/usr/share/terminfo", "/usr/lib/terminfo"]
    return any(Path(d, name[0], name).exists() for d in dirs)


def terminal_type():
    """tmux-256color knows Ctrl+arrows and 16 colours; older ncurses-base
    releases may only ship screen-256color."""
    for name in ("tmux-256color", "screen-256color"):
        if _terminfo_exists(name):
            return name
    return "screen"


# The PC palette numbers its low colours blue=1, red=4; ANSI numbers them
# red=1, blue=4. Swapping bits 0 and 2 goes either way.
def ansi_to_pc(n):
    low = n & 7
    swapped = ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2)
    return (n & 8) | swapped


pc_to_ansi = ansi_to_pc


class Cell:
    __slots__ = ("char", "fg", "bg")

    def __init__(self, char=" ", fg=7, bg=0):
        self.char = char
        self.fg = fg
        self.bg = bg

    def colours(self):
        return (self.fg, self.bg)

    def __eq__(self, other):
        return (self.char, self.fg, self.bg) == (other.char, other.fg, other.bg)

    def __repr__(self):
        return f"Cell({self.char!r}, {self.fg}, {self.bg})"


class _Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = None  # None: the terminal's default
        self.bg = None
        self.bold = False
        self.reverse = False

    def apply(self, params):
        values = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        i = 0
        while i < len(values):
            v = values[i]
            if v == 0:
                self.reset()
            elif v == 1:
                self.bold = True
            elif v == 22:
                self.bold = False
            elif v == 7:
                self.reverse = True
            elif v == 27:
                self.reverse = False
            elif 30 <= v <= 37:
                self.fg = v - 30
            elif 90 <= v <= 97:
                self.fg = v - 90 + 8
            elif v == 39:
                self.fg = None
            elif 40 <= v <= 47:
                self.bg = v - 40
            elif 100 <= v <= 107:
                self.bg = v - 100 + 8
            elif v == 49:
                self.bg = None
            elif v in (38, 48) and i + 2 < len(values) and values[i + 1] == 5:
                if v == 38:
                    self.fg = values[i + 2]
                else:
                    self.bg = values[i + 2]
                i += 2
            elif v in (38, 48) and i + 4 < len(values) and values[i + 1] == 2:
                i += 4  # direct colour: not something navette draws
            i += 1

    def cell(self, char):
        fg = 7 if self.fg is None else self.fg
        bg = 0 if self.bg is None else self.bg
        if self.reverse:
            fg, bg = bg, fg
        if self.bold and fg < 8:
            fg += 8
        pc_fg = ansi_to_pc(fg) if fg < 16 else fg
        pc_bg = ansi_to_pc(bg) if bg < 16 else bg
        return Cell(char, pc_fg, pc_bg)


def parse_capture(text):
    """Turns `capture-pane -e -p -N` output into a ROWS x COLUMNS grid."""
    grid = [[Cell() for _ in range(COLUMNS)] for _ in range(ROWS)]
    pen = _Pen()
    for row, line in enumerate(text.split("\n")[:ROWS]):
        column = 0
        i = 0
        while i < len(line):
            ch = line[i]
            if ch == "\x1b":
                if i + 1 < len(line) and line[i + 1] == "[":
                    end = i + 2
                    while end < len(line) and not ("\x40" <= line[end] <= "\x7e"):
                        end += 1
                    if end < len(line) and line[end] == "m":
                        pen.apply(line[i + 2:end])
                    i = end + 1
                else:
                    i += 2
                continue
            if column < COLUMNS:
                grid[row][column] = pen.cell(ch)
            column += 1
            i += 1
    return grid


class Screen:
    """One capture of the pane; rows and columns count from 1."""

    def __init__(self, grid):
        self.grid = grid

    def cell(self, row, column):
        return self.grid[row - 1][column - 1]

    def row_text(self, row):
        return "".join(c.char for c in self.grid[row - 1])

    def text(self, row, column, width):
        return self.row_text(row)[column - 1:column - 1 + width]

    def colours(self, row, column, width=1):
        """The set of (fg, bg) pairs over the span."""
        return {self.cell(row, c).colours() for c in range(column, column + width)}

    def dump(self):
        lines = [f"{r:2d}|{self.row_text(r)}|" for r in range(1, ROWS + 1)]
        return "\n".join(lines)

    def dump_colours(self):
        """Each row as runs of 'fg/bg:text', to show colours on failure."""
        out = []
        for r in range(1, ROWS + 1):
            runs = []
            current = None
            text = ""
            for c in self.grid[r - 1]:
                if c.colours() != current:
                    if current is not None:
                        runs.append(f"{current[0]}/{current[1]}:{text!r}")
                    current, text = c.colours(), ""
                text += c.char
            runs.append(f"{current[0]}/{current[1]}:{text!r}")
            out.append(f"{r:2d} " + " ".join(runs))
        return "\n".join(out)


# -- the main menu ---------------------------------------------------------

# The menu's chosen entry: its label in bright white on black.
HIGHLIGHT = (15, 0)
LABEL_COLUMN = 13
LABEL_WIDTH = 27


class MenuEntry:
    """One entry of the main menu: its row, its label (at column 13), what its
    dialogue first shows on its row once Enter is pressed (None: nothing), and
    for a transfer the message that waits for T, with where it stands."""

    def __init__(self, row, label, prompt=None, prompt_column=41, t_message=None, t_at=None):
        self.row = row
        self.label = label
        self.prompt = prompt
        self.prompt_column = prompt_column
        self.t_message = t_message
        self.t_row, self.t_column = t_at if t_at else (None, None)

    def __repr__(self):
        return f"MenuEntry({self.row}, {self.label.strip()!r})"


LIST_PROGRAMS = MenuEntry(6, "  LISTE DES PROGRAMMES CN  ", "Chemin d'accès ")
LOAD_FROM_FLOPPY = MenuEntry(7, "CHARG. PROG. SUR DISQUETTE ", "Lecteur A/B ")
STORE_ON_FLOPPY = MenuEntry(8, "STOCKAGE PROG SUR DISQUETTE", "Lecteur A/B ")
DOS_ACCESS = MenuEntry(9, "       ACCES AU DOS        ")
EDIT_PROGRAM = MenuEntry(11, "  EDITION D'UN PROGRAMME   ", "Fichier à éditer ")
PRINT_FILE = MenuEntry(12, "  SORTIE SUR IMPRIMANTE    ", "Fichier à imprimer ")
HARDCOPY = MenuEntry(13, "  HARD-COPY DIDACNUM       ", "Fichier de stockage ",
                     t_message="TAPER SUR  T  ET LANCER LA HARD-COPY SUR LE DIDACNUM", t_at=(23, 16))
RECEIVE_FROM_PC = MenuEntry(14, "  RECEPTION DEPUIS UN PC   ", "Fichier de stockage ",
                            t_message="TAPEZ SUR  T  ET METTEZ LE PC EN MODE EMISSION", t_at=(22, 17))
RECEIVE_FROM_CNC = MenuEntry(15, "  RECEPTION DEPUIS LE DCN  ", "Fichier de stockage ",
                             t_message="TAPER SUR  T  ET METTEZ LE NUM EN MODE DECHARGEMENT", t_at=(22, 16))
SEND_TO_PC = MenuEntry(16, "  EMISSION VERS UN PC      ", "Fichier à transférer ",
                       t_message="METTEZ LE PC EN MODE RECEPTION ET TAPEZ SUR  T", t_at=(22, 17))
SEND_TO_CNC = MenuEntry(17, "  EMISSION VERS LE DCN     ", "Fichier à transférer ",
                        t_message="METTEZ LE NUM EN MODE CHARGEMENT ET TAPEZ SUR  T", t_at=(22, 17))
SPEED = MenuEntry(18, "  VITESSE DE TRANSMISSION  ", "(barre espace et <─┘)", prompt_column=55)
PORT = MenuEntry(19, "  PORT DE COMMUNICATION    ", "(COM1-> 1 COM2-> 2)", prompt_column=50)
QUIT = MenuEntry(21, "         QUITTER           ", "QUITTER (O/N) ?", prompt_column=45)

MENU_ENTRIES = (LIST_PROGRAMS, LOAD_FROM_FLOPPY, STORE_ON_FLOPPY, DOS_ACCESS, EDIT_PROGRAM, PRINT_FILE,
                HARDCOPY, RECEIVE_FROM_PC, RECEIVE_FROM_CNC, SEND_TO_PC, SEND_TO_CNC, SPEED, PORT, QUIT)
MENU_ROWS = [entry.row for entry in MENU_ENTRIES]
# Where the highlight stands after start-up.
START_ENTRY = PORT


def entry_on(row):
    """The menu entry on a row."""
    return next(entry for entry in MENU_ENTRIES if entry.row == row)

OVERWRITE_QUESTION = "FICHIER EXISTANT,ECRASER O/N ?"


def highlighted_rows(screen):
    """The menu rows whose whole label is in the highlight's colours."""
    return [row for row in MENU_ROWS
            if screen.colours(row, LABEL_COLUMN, LABEL_WIDTH) == {HIGHLIGHT}]


def highlight_on(entry):
    """A predicate of a Screen: the highlight on this entry alone, its label whole."""
    def test(screen):
        return (highlighted_rows(screen) == [entry.row]
                and screen.text(entry.row, LABEL_COLUMN, LABEL_WIDTH) == entry.label)
    test.__name__ = f"highlight on {entry!r} alone"
    return test


def at_menu(entry):
    """A predicate of a Screen: back at the menu after the entry's dialogue,
    its prompt gone and the highlight on it alone."""
    def test(screen):
        gone = entry.prompt is None or \
            screen.text(entry.row, entry.prompt_column, len(entry.prompt)) == " " * len(entry.prompt)
        return gone and highlight_on(entry)(screen)
    test.__name__ = f"back at the menu on {entry!r}"
    return test


def choose_entry(navette, entry):
    """From wherever the highlight stands at the menu, moves it to the entry,
    presses Enter and waits for what the entry first shows (its prompt);
    returns the screen that showed it."""
    screen = navette.wait_for(lambda s: len(highlighted_rows(s)) == 1)
    steps = MENU_ROWS.index(entry.row) - MENU_ROWS.index(highlighted_rows(screen)[0])
    if steps:
        navette.send_keys(*["Down" if steps > 0 else "Up"] * abs(steps))
    screen = navette.wait_for(highlight_on(entry))
    navette.send_keys("Enter")
    if entry.prompt is None:
        return screen
    return navette.wait_for(entry.prompt, entry.row, entry.prompt_column)


def answer(navette, text):
    """Types the text (if any) and Enter."""
    if text:
        navette.send_text(text)
    navette.send_keys("Enter")


def name_up_to_t(navette, entry, name, overwrite=False):
    """At a transfer's name prompt: answers it (and the overwrite question
    with O) and waits for the entry's T message; returns that screen."""
    answer(navette, name)
    if overwrite:
        navette.wait_for(OVERWRITE_QUESTION, entry.row + 1, 45)
        navette.send_text("o")
    return navette.wait_for(entry.t_message, entry.t_row, entry.t_column)


def up_to_t(navette, entry, name, overwrite=False):
    """Runs a transfer entry from the menu up to its T message."""
    choose_entry(navette, entry)
    return name_up_to_t(navette, entry, name, overwrite)


def press_t(navette, entry):
    """Presses T at the entry's T message and waits for it to go: it is
    blanked once T is taken, just before the port is opened."""
    navette.send_text("t")
    navette.wait_for(lambda s: entry.t_message not in s.row_text(entry.t_row))


class Navette:
    """navette running in its own tmux server. Use as a context manager or
    call stop(); tests normally go through start() below, which registers
    the cleanup."""

    def __init__(self, cwd, env=None, args=(), rows=ROWS, columns=COLUMNS, prelude=""):
        self.socket = "navette-e2e-" + uuid.uuid4().hex[:12]
        self.cwd = str(cwd)
        self.control = Path(tempfile.mkdtemp(prefix="navette-e2e-ctl-"))
        self.status_file = self.control / "status"
        self.tmux_env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self.config = self.control / "tmux.conf"
        # A private configuration instead of the user's: no status line, so the
        # pane is the whole 80x25 window (no client ever attaches, so nothing
        # but resize() changes its size); the pane stays after navette has gone
        # so that its last screen can be read.
        self.config.write_text(
            f"set-option -g default-terminal {terminal_type()}\n"
            "set-option -g default-shell /bin/sh\n"
            "set-option -g status off\n"
            "set-option -wg remain-on-exit on\n"
            "set-option -wg remain-on-exit-format ''\n"
            "set-option -g escape-time 0\n")
        # COM1 and COM2 name paths that do not exist unless the test names its
        # own: left unset, they would be the machine's own default ports.
        child_env = {"TERM": terminal_type(), "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                     "NAVETTE_COM1": str(self.control / "no-com1"),
                     "NAVETTE_COM2": str(self.control / "no-com2"), **(env or {})}
        # tmux sets SHELL (and TERM) for the pane itself, so the program's own
        # environment is exported by the pane's shell, which then stays to
        # write navette's exit status and keeps the pane alive, so that the
        # terminal's modes can still be read as navette left them.
        exports = "".join(f"{name}={_shell_quote(value)}; export {name}; "
                          for name, value in child_env.items())
        command = " ".join(_shell_quote(a) for a in [navette_bin(), *args])
        # `prelude`: shell commands run in the pane before navette starts (what
        # a user's terminal showed before).
        script = (f"{exports}{prelude}{command}; echo $? > {_shell_quote(str(self.status_file))}; "
                  "exec sleep 86400")
        self._tmux("new-session", "-d", "-s", "main", "-x", str(columns), "-y", str(rows),
                   "-c", self.cwd, script)
        self.pane_pid = int(self._tmux("display-message", "-p", "-t", "main", "#{pane_pid}").strip())

    # -- tmux ---------------------------------------------------------------
    def _tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-u", "-L", self.socket, "-f", str(self.config), *args],
                                env=self.tmux_env, capture_output=True, text=True,
                                timeout=DEFAULT_TIMEOUT)
        if check and result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def stop(self):
        pid = self.navette_pid(wait=False)
        self._tmux("kill-server", check=False)
        if pid is not None:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.control, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    # -- screen -------------------------------------------------------------
    def screen(self):
        out = self._tmux("capture-pane", "-p", "-e", "-N", "-t", "main")
        return Screen(parse_capture(out))

    def row_text(self, row):
        return self.screen().row_text(row)

    def capture_raw(self):
        """The pane as tmux shows it, with its SGR sequences."""
        return self._tmux("capture-pane", "-p", "-e", "-N", "-t", "main")

    def text(self, row, column, width):
        return self.screen().text(row, column, width)

    def cell(self, row, column):
        return self.screen().cell(row, column)

    def wait_for(self, what, row=None, column=None, timeout=DEFAULT_TIMEOUT):
        """Waits until a text shows (at (row, column), on a row, or anywhere)
        or until a predicate of the Screen holds; returns that Screen."""
        if callable(what):
            test = what
            label = getattr(what, "__name__", "predicate")
        elif row is not None and column is not None:
            test = lambda s: s.text(row, column, len(what)) == what  # noqa: E731
            label = f"{what!r} at ({row}, {column})"
        elif row is not None:
            test = lambda s: what in s.row_text(row)  # noqa: E731
            label = f"{what!r} on row {row}"
        else:
            test = lambda s: any(what in s.row_text(r) for r in range(1, ROWS + 1))  # noqa: E731
            label = f"{what!r}"
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if test(screen):
                return screen
            if time.monotonic() >= deadline:
                status = self.exit_status()
                state = "running" if status is None else f"exited with status {status}"
                raise AssertionError(f"timed out after {timeout}s waiting for {label} "
                                     f"(navette {state})\n{screen.dump()}\n{screen.dump_colours()}")
            time.sleep(POLL_SECONDS)

    def wait_until_stable(self, timeout=DEFAULT_TIMEOUT, quiet=0.3):
        """Waits until the screen has not changed for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last = self.screen()
        since = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(POLL_SECONDS)
            now = self.screen()
            if now.grid != last.grid:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return now
        raise AssertionError(f"screen still changing after {timeout}s\n{last.dump()}")

    # -- keys and window ----------------------------------------------------
    def send_keys(self, *names):
        """Keys by tmux name: Up, Down, Enter, F1, Escape, BSpace, C-c, ..."""
        self._tmux("send-keys", "-t", "main", *names)

    def send_bytes(self, data):
        """Exact bytes, as a terminal would send them (send-keys -H)."""
        self._tmux("send-keys", "-t", "main", "-H", *(f"{b:02x}" for b in data))

    def send_text(self, text):
        self._tmux("send-keys", "-t", "main", "-l", text)

    def resize(self, columns, rows):
        self._tmux("resize-window", "-t", "main", "-x", str(columns), "-y", str(rows))

    def window_size(self):
        out = self._tmux("display-message", "-p", "-t", "main", "#{window_width} #{window_height}")
        columns, rows = out.split()
        return int(columns), int(rows)

    def pane_flags(self):
        """The modes navette has set on its terminal, as tmux sees them:
        alternate screen, cursor shown, cursor keys in application mode."""
        names = ("alternate_on", "cursor_flag", "keypad_cursor_flag", "keypad_flag")
        out = self._tmux("display-message", "-p", "-t", "main", " ".join(f"#{{{n}}}" for n in names))
        return dict(zip(names, (int(v or 0) for v in out.split())))

    def pane_tty_modes(self):
        """The termios local flags of the pane's terminal (ICANON, ECHO, ISIG...)."""
        path = self._tmux("display-message", "-p", "-t", "main", "#{pane_tty}").strip()
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return termios.tcgetattr(fd)[3]
        finally:
            os.close(fd)

    # -- process ------------------------------------------------------------
    def navette_pid(self, wait=True, timeout=DEFAULT_TIMEOUT):
        """The pid of navette itself, the child of the pane's shell."""
        deadline = time.monotonic() + timeout
        while True:
            for entry in Path("/proc").iterdir():
                if not entry.name.isdigit():
                    continue
                try:
                    stat = (entry / "stat").read_text()
                except OSError:
                    continue
                fields = stat[stat.rindex(")") + 2:].split()
                if int(fields[1]) == self.pane_pid:
                    return int(entry.name)
            if not wait or time.monotonic() >= deadline:
                return None
            time.sleep(POLL_SECONDS)

    def kill(self, sig=signal.SIGTERM):
        pid = self.navette_pid()
        if pid is None:
            raise AssertionError("navette is not running")
        os.kill(pid, sig)

    def exit_status(self):
        try:
            text = self.status_file.read_text().strip()
        except FileNotFoundError:
            return None
        return int(text) if text else None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            status = self.exit_status()
            if status is not None:
                return status
            if time.monotonic() >= deadline:
                raise AssertionError(f"navette still running after {timeout}s\n{self.screen().dump()}")
            time.sleep(POLL_SECONDS)


def _shell_quote(text):
    return "'" + text.replace("'", "'\"'\"'") + "'"


def start(testcase, cwd=None, env=None, args=(), rows=ROWS, columns=COLUMNS, prelude=""):
    """Starts navette for a unittest.TestCase and stops it at the test's end."""
    if cwd is None:
        cwd = temp_dir(testcase)
    program = Navette(cwd, env=env, args=args, rows=rows, columns=columns, prelude=prelude)
    testcase.addCleanup(program.stop)
    return program


def temp_dir(testcase):
    """A fresh directory removed at the test's end."""
    path = Path(tempfile.mkdtemp(prefix="navette-e2e-"))
    testcase.addCleanup(shutil.rmtree, path, True)
    return path


def run_direct(args, timeout=DEFAULT_TIMEOUT, cwd=None, env=None):
    """navette run without a terminal (for the options that print and exit),
    COM1 and COM2 on absent paths unless env names them."""
    child_env = {**os.environ, "NAVETTE_COM1": "/nonexistent/navette-com1",
                 "NAVETTE_COM2": "/nonexistent/navette-com2", **(env or {})}
    return subprocess.run([navette_bin(), *args], capture_output=True, text=True,
                          timeout=timeout, cwd=cwd, env=child_env, stdin=subprocess.DEVNULL)


def write_config(directory, speed, port):
    """config.dat as navette writes it: two quoted lines ending CR LF."""
    Path(directory, "config.dat").write_bytes(f'"{speed}"\r\n"{port}"\r\n'.encode("ascii"))


class PtyPeer:
    """The far end of the serial line: a raw pseudo-terminal pair. navette
    opens `path` (put it in NAVETTE_COM1); the test reads and writes the
    master side. A background thread collects every byte navette sends."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.master)
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self._buffer = bytearray()
        self._total = bytearray()
        self._cond = threading.Condition()
        self._stop_read, self._stop_write = os.pipe()
        self._thread = threading.Thread(target=self._collect, daemon=True)
        self._thread.start()

    # How much one read of the master side takes at most.
    READ_SIZE = 4096

    def _collect(self):
        self._before_reading()
        while True:
            ready, _, _ = select.select([self.master, self._stop_read], [], [])
            if self._stop_read in ready:
                return
            try:
                data = os.read(self.master, self.READ_SIZE)
            except OSError:
                # EIO while no one holds the slave open: wait for the next open.
                time.sleep(POLL_SECONDS)
                continue
            if not data:
                continue
            with self._cond:
                self._take(data)
                self._cond.notify_all()

    def _before_reading(self):
        """Runs on the reader thread before its first read."""

    def _take(self, data):
        """What one read brought, with the lock held."""
        self._buffer += data
        self._total += data

    def write(self, data, pace=None):
        """Sends bytes to navette, all at once or one byte every `pace` s."""
        if pace is None:
            view = memoryview(bytes(data))
            while view:
                n = os.write(self.master, view)
                view = view[n:]
            return
        for byte in bytes(data):
            os.write(self.master, bytes([byte]))
            time.sleep(pace)

    def read_available(self):
        """The bytes received since the last read, without waiting."""
        with self._cond:
            data = bytes(self._buffer)
            self._buffer.clear()
            return data

    def received(self):
        """Every byte received since the peer was made."""
        with self._cond:
            return bytes(self._total)

    def read_until(self, until, timeout=DEFAULT_TIMEOUT):
        """Waits for a byte string (or a predicate of the unread bytes) and
        returns the unread bytes up to the end of the match (all of them for a
        predicate)."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                if callable(until):
                    if until(bytes(self._buffer)):
                        data = bytes(self._buffer)
                        self._buffer.clear()
                        return data
                else:
                    at = self._buffer.find(until)
                    if at >= 0:
                        end = at + len(until)
                        data = bytes(self._buffer[:end])
                        del self._buffer[:end]
                        return data
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"peer timed out after {timeout}s waiting for {until!r}; "
                                         f"unread: {bytes(self._buffer)!r}")
                self._cond.wait(left)

    def close(self):
        os.write(self._stop_write, b"x")
        self._thread.join(timeout=DEFAULT_TIMEOUT)
        for fd in (self.master, self.slave, self._stop_read, self._stop_write):
            try:
                os.close(fd)
            except OSError:
                pass


def peer(testcase):
    """A PtyPeer closed at the test's end."""
    p = PtyPeer()
    testcase.addCleanup(p.close)
    return p


class NullModem:
    """A null-modem cable made by socat: two linked pseudo-terminals whose
    paths are `a` and `b` in `directory`, unplugged at the test's end."""

    def __init__(self, testcase, directory):
        self.a = Path(directory) / "com_a"
        self.b = Path(directory) / "com_b"
        self._log = open(Path(directory) / "socat.log", "wb")
        self._socat = subprocess.Popen(
            ["socat", "-d", "-d", f"pty,raw,echo=0,link={self.a}", f"pty,raw,echo=0,link={self.b}"],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log)
        testcase.addCleanup(self._unplug)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not (self.a.exists() and self.b.exists()):
            if self._socat.poll() is not None or time.monotonic() >= deadline:
                raise AssertionError("socat did not make the cable:\n" + self.log())
            time.sleep(POLL_SECONDS)

    def log(self):
        self._log.flush()
        return Path(self._log.name).read_text(errors="replace")

    def _unplug(self):
        self._socat.terminate()
        try:
            self._socat.wait(timeout=DEFAULT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self._socat.kill()
            self._socat.wait(timeout=DEFAULT_TIMEOUT)
        self._log.close()


def wait_until_open(pid, device, timeout=DEFAULT_TIMEOUT):
    """Returns once process pid, or one of its children, holds the device (a
    path or a link to it) open."""
    target = os.path.realpath(device)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for holder in _with_descendants(pid):
            try:
                if any(os.readlink(fd) == target for fd in Path(f"/proc/{holder}/fd").iterdir()):
                    return
            except OSError:
                pass
        time.sleep(POLL_SECONDS)
    raise AssertionError(f"process {pid} did not open {device} within {timeout}s")


def _with_descendants(pid):
    parents = {}
    for entry in Path("/proc").iterdir():
        try:
            # The parent is the second field after the command, which is in parentheses.
            parents[int(entry.name)] = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
        except (ValueError, OSError, IndexError):
            continue
    family = {pid}
    grew = True
    while grew:
        grew = False
        for child, parent in parents.items():
            if parent in family and child not in family:
                family.add(child)
                grew = True
    return family
