#!/usr/bin/env python3
"""Network ports: a PC transfer through ser2net's raw TCP port, beside socat
moving the same bytes through the same server to the same kind of peer
(target: navette within 1.5x of socat's wall time), and the wake-ups of a
navette idle on an open network port (target: 0 a second).

    bench/network_figures.py               # 5 MB, with a Release build in build-bench
    bench/network_figures.py --scale 0.1   # a tenth of it
bench/run prints the same figures at its end."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import measure
from measure import harness

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import ser2net_peer  # noqa: E402

MB = 1_000_000
CR, CTRL_Z = b"\r", b"\x1a"
IDLE_SECONDS = 10.0


class Cleanups:
    """What the end-to-end helpers register, run when the figure is done."""

    def __init__(self):
        self._cleanups = []

    def addCleanup(self, function, *args):
        self._cleanups.append((function, args))

    def run(self):
        while self._cleanups:
            function, args = self._cleanups.pop()
            function(*args)


def say(text=""):
    print(text, flush=True)


def context_switches(pid):
    """Voluntary and involuntary switches of every thread of the process so far:
    each is a wake-up."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        for line in (task / "status").read_text().splitlines():
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


def ser2net_versus_socat(work, size):
    source, wire, got = work / "net_source", work / "net_wire", work / "net_got"
    # The send's CTRL+Z, then the close's CR and CTRL+Z.
    measure.write_texts(size, [(source, b"\r\n", b""), (wire, CR, CTRL_Z + CR + CTRL_Z)])
    cleanups = Cleanups()
    peer = measure.StreamPeer()
    cleanups.addCleanup(peer.close)
    try:
        server = ser2net_peer.serve(cleanups, peer.path, "tcp")
        directory = work / "net_send"
        directory.mkdir()
        shutil.copy(source, directory / "GROS")
        harness.write_config(directory, "9600", "COM1")
        with harness.Navette(directory, env={"NAVETTE_COM1": server.name}) as navette:
            pid = navette.navette_pid()
            menu = measure.Menu(navette)
            # Idle on an open network port: a reception waiting for its first byte.
            menu.up_to_t(measure.RECEIVE_FROM_PC, "RECU")
            menu.press_t(measure.RECEIVE_FROM_PC)
            server.wait_for_client()
            before, clock = context_switches(pid), time.monotonic()
            time.sleep(IDLE_SECONDS)
            idle = (context_switches(pid) - before) / (time.monotonic() - clock)
            navette.send_keys("F1")
            menu.wait_back(measure.RECEIVE_FROM_PC)

            menu.up_to_t(measure.SEND_TO_PC, "GROS")
            peer.record(got)
            cpu, clock = measure.cpu_seconds(pid), time.monotonic()
            navette.send_text("t")
            measure.wait_for_size(peer.count, measure.file_size(wire))
            mine = (time.monotonic() - clock, measure.cpu_seconds(pid) - cpu)
            peer.finish()
            lost = measure.bytes_lost(got, wire)
            menu.wait_back(measure.SEND_TO_PC)

        # The server is free again once navette has closed its connection.
        time.sleep(0.5)
        peer.record(got)
        clock = time.monotonic()
        socat = subprocess.run(["socat", "-u", f"OPEN:{wire}", f"TCP:127.0.0.1:{server.port}"],
                               capture_output=True, timeout=300)
        if socat.returncode != 0:
            raise RuntimeError(f"socat failed: {socat.stderr.decode(errors='replace')}")
        measure.wait_for_size(peer.count, measure.file_size(wire))
        theirs = time.monotonic() - clock
        peer.finish()
        socat_lost = measure.bytes_lost(got, wire)
    finally:
        cleanups.run()
    wall, cpu = mine
    say(f"{size // MB} MB sent by send_to_pc through ser2net's raw TCP port (tcp://), beside socat:")
    say(f"  navette  wall {wall:7.2f} s   CPU {cpu:7.2f} s   bytes lost {lost}")
    say(f"  socat    wall {theirs:7.2f} s                  bytes lost {socat_lost}")
    say(f"  ratio    wall {wall / theirs:7.2f} x   {measure_verdict(wall <= 1.5 * theirs)} (target within 1.5x), "
        f"{measure_verdict(lost == 0)} (0 lost)")
    say(f"Idle on an open network port (a reception waiting for data), over {IDLE_SECONDS:g} s:")
    say(f"  navette  {idle:6.1f} wake-ups/s (every thread)   {measure_verdict(idle < 1)} (target 0)")


def measure_verdict(met):
    return "ok" if met else "MISSED"


def figures(work, scale):
    ser2net_versus_socat(work, int(5 * MB * scale))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scale", type=float, default=1.0, help="multiplies the transfer size (1)")
    args = parser.parse_args()
    top = Path(__file__).resolve().parent.parent
    build = top / "build-bench"
    for command in (["cmake", "-S", str(top), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release"],
                    ["cmake", "--build", str(build), "-j", "6", "--target", "navette"]):
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
    os.environ["NAVETTE_BIN"] = str(build / "navette")
    work = Path(tempfile.mkdtemp(prefix="navette-bench-net-"))
    try:
        figures(work, args.scale)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
