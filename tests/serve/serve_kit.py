"""What the serve lane's tests share.

The live snapshot's layout written out once more here, from its documentation
(src/files/live_snapshot.h), independently of the C++ code; free loopback
ports; HTTP requests straight on a socket (no proxy, any header); the real
program in its window on a private X server against the simulator, played
with xdotool; and the processes a test starts (servers, the simulator, the
program, Xvfb, Chromium, Prometheus), each stopped by the test that started
it, and at the latest when the test program ends or is told to end.
"""

import atexit
import http.client
import os
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

SNAPSHOT_BYTES = 698
LOOPBACK = "127.0.0.1"

# What a request may take at most, and a test as a whole, so that nothing hangs.
REQUEST_SECONDS = 10

# Proxies of the environment are for the outside world, never for loopback.
for _name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
              "ALL_PROXY"):
    os.environ.pop(_name, None)


# ---- the snapshot ----

def encode_snapshot(words, port=2, acquiring=True, readout=False, line_error=False,
                    overflow=False, ended=False, target=0, sequence=1, program_start_ms=None,
                    taken_ms=None, run_start=None, last_line_error=0, device=b"/dev/ttyS1"):
    """The 698 bytes of a snapshot; `words` the 257 words, exposure first."""
    assert len(words) == 257
    now_ms = int(time.time() * 1000)
    taken_ms = now_ms if taken_ms is None else taken_ms
    program_start_ms = taken_ms - 60000 if program_start_ms is None else program_start_ms
    run_start = taken_ms // 1000 - words[0] if run_start is None else run_start
    flags = (acquiring << 0) | (readout << 1) | (line_error << 2) | (overflow << 3) | (ended << 4)
    data = b"SPECLIVE" + struct.pack("<HBBhH", 1, port, flags, target, 0)
    data += struct.pack("<Qqqqq", sequence, program_start_ms, taken_ms, run_start,
                        last_line_error)
    data += device.ljust(128, b"\0")[:128]
    data += struct.pack("<257H", *words)
    assert len(data) == SNAPSHOT_BYTES
    return data


def decode_snapshot(data):
    """The fields of a snapshot's bytes, as a dict."""
    assert len(data) == SNAPSHOT_BYTES and data[:8] == b"SPECLIVE", len(data)
    version, port, flags, target, _ = struct.unpack_from("<HBBhH", data, 8)
    sequence, program_start_ms, taken_ms, run_start, last_line_error = struct.unpack_from(
        "<Qqqqq", data, 16)
    words = list(struct.unpack_from("<257H", data, 184))
    return {"version": version, "port": port, "acquiring": bool(flags & 1),
            "readout": bool(flags & 2), "line_error": bool(flags & 4),
            "overflow": bool(flags & 8), "ended": bool(flags & 16), "target": target,
            "sequence": sequence, "taken_ms": taken_ms, "run_start": run_start,
            "device": data[56:184].split(b"\0")[0].decode(), "words": words}


def write_snapshot(path, data):
    """Whole, as the program writes it: a new file renamed over the old one."""
    partial = path + ".part"
    with open(partial, "wb") as out:
        out.write(data)
    os.replace(partial, path)


# ---- processes ----

_started = []
_lock = threading.Lock()


def _stop_all():
    with _lock:
        processes = list(_started)
    for process in processes:
        stop(process)


def _on_signal(number, _frame):
    _stop_all()
    sys.exit(128 + number)


atexit.register(_stop_all)
signal.signal(signal.SIGTERM, _on_signal)
signal.signal(signal.SIGINT, _on_signal)


def die_with_parent():
    """In a child before its program starts: SIGTERM when the test program goes,
    even when it is killed outright (PR_SET_PDEATHSIG)."""
    import ctypes
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM, 0, 0, 0)


def start(args, **options):
    """A process the test owns; stopped by stop(), or at the end at the latest."""
    process = subprocess.Popen(args, preexec_fn=die_with_parent, **options)
    with _lock:
        _started.append(process)
    return process


def stop(process, seconds=10):
    """SIGTERM, then SIGKILL when it has not ended in `seconds`; reaped."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for stream in (process.stdout, process.stderr):
        if stream is not None:
            stream.close()
    with _lock:
        if process in _started:
            _started.remove(process)
    return process.returncode


def free_port():
    """A port no one listens on now (the kernel's choice; taken at once after)."""
    with socket.socket() as probe:
        probe.bind((LOOPBACK, 0))
        return probe.getsockname()[1]


class Server:
    """spectro_tool serve (or the Windows one under the Wine runner) as a process.

    `command` is the tool's command: ["build/spectro_tool"] or the runner and
    the .exe. The port comes from the line the server prints first.
    """

    LINE = re.compile(r"^spectro_tool serve: http://(\S+):(\d+)/")

    def __init__(self, command, arguments, env=None, cwd=None, seconds=60):
        self.process = start(list(command) + ["serve"] + list(arguments), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env, cwd=cwd)
        self.port = None
        deadline = time.monotonic() + seconds
        line = self._line(deadline)
        match = self.LINE.match(line)
        if not match:
            stop(self.process)
            raise RuntimeError("the server did not start: %r %r" %
                               (line, self.process.stderr.read().decode(errors="replace")))
        self.port = int(match.group(2))

    def _line(self, deadline):
        result = []
        reader = threading.Thread(target=lambda: result.append(self.process.stdout.readline()),
                                  daemon=True)
        reader.start()
        reader.join(max(0.0, deadline - time.monotonic()))
        return result[0].decode(errors="replace").rstrip("\r\n") if result else ""

    def stop(self):
        """Its exit code; what it wrote on stderr is kept as `errors`."""
        if self.process.poll() is None:
            self.process.terminate()
        try:
            _, errors = self.process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            errors = b""
        self.errors = errors.decode(errors="replace")
        return stop(self.process)

    def stop_cleanly(self):
        """Stops it, and fails unless it ended as asked with nothing to say
        (a sanitizer's report, for one)."""
        code = self.stop()
        if code != 0 or self.errors:
            raise AssertionError("the server ended with %s: %s" % (code, self.errors))


def run(args, seconds=60, **options):
    """A command to its end: (exit code, stdout, stderr)."""
    done = subprocess.run(args, capture_output=True, timeout=seconds, **options)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(
        errors="replace")


# ---- the real program ----

class Station:
    """The real spectro_com2 (or another build of the program) in its window on
    a private X server, against the instrument simulator on a pseudo-terminal,
    in `folder`, which is its current folder and holds its runtime folder
    (XDG_RUNTIME_DIR, where its live snapshot goes), its state folder and its
    configuration. The simulator's standard output is collected line by line.
    """

    def __init__(self, program, sim_command, folder, seconds=30):
        self.folder = folder
        self.name = os.path.basename(program)
        self.runtime = os.path.join(folder, "runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.xvfb, self.display = self._start_x(seconds)
        self.sim = start(sim_command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.device = self.sim.stdout.readline().decode().strip()
        self.sim_lines = []
        threading.Thread(target=self._collect_sim, daemon=True).start()
        env = dict(os.environ, DISPLAY=self.display, SPECTRO_DEVICE=self.device,
                   XDG_RUNTIME_DIR=self.runtime, XDG_STATE_HOME=os.path.join(folder, "state"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"))
        self.errors = open(os.path.join(folder, "program-stderr.txt"), "wb")
        self.program = start([program], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                             stderr=self.errors)
        self.window = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name",
                                                    "^%s$" % self.name).split("\n")[0], seconds)
        if not self.window:
            self.stop()
            raise RuntimeError("the program's window did not appear")
        self.xdotool("windowfocus", "--sync", self.window)

    @staticmethod
    def _start_x(seconds):
        reader, writer = os.pipe()
        xvfb = start(["/usr/bin/Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24",
                      "-nolisten", "tcp", "-noreset"], pass_fds=(writer,),
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        number = b""
        deadline = time.monotonic() + seconds
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([reader], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            chunk = os.read(reader, 16)
            if not chunk:
                break
            number += chunk
        os.close(reader)
        if not number.strip():
            stop(xvfb)
            raise RuntimeError("Xvfb did not start")
        return xvfb, ":" + number.decode().strip()

    def _collect_sim(self):
        for line in self.sim.stdout:
            self.sim_lines.append(line.decode(errors="replace").rstrip("\n"))

    def xdotool(self, *args):
        done = subprocess.run(["/usr/bin/xdotool"] + list(args), capture_output=True, timeout=30,
                              env=dict(os.environ, DISPLAY=self.display))
        return done.stdout.decode(errors="replace").strip()

    def keys(self, *names):
        """xdotool key names, one after the other ("F3", "Return", "Escape")."""
        self.xdotool("key", "--delay", "50", *names)

    def type(self, text):
        """Characters, a few a second, as an operator types them."""
        self.xdotool("type", "--delay", "150", text)

    @property
    def snapshot_path(self):
        port = "1" if self.name.startswith("spectro_com1") else "2"
        return os.path.join(self.runtime, "spectro", "spectro-COM%s.live" % port)

    def snapshot(self):
        """The program's live snapshot as it is now, decoded; None while there is none."""
        try:
            with open(self.snapshot_path, "rb") as source:
                return decode_snapshot(source.read())
        except FileNotFoundError:
            return None

    def wait_for_snapshot(self, condition, seconds=15):
        """The first snapshot that passes `condition`, or None after `seconds`."""
        def found():
            snapshot = self.snapshot()
            return snapshot if snapshot and condition(snapshot) else None
        return wait_for(found, seconds, step=0.02)

    def start_counting(self):
        """F3 without a target (0 and Enter); the snapshot once it says the
        program counts, or None."""
        self.keys("F3")
        self.type("0")
        self.keys("Return")
        return self.wait_for_snapshot(lambda s: s["acquiring"] and not s["readout"])

    def wait_for_sim_line(self, line, seconds):
        return wait_for(lambda: line in self.sim_lines, seconds, step=0.05)

    def save(self, name):
        """F5 with `name` and Enter: the 257 words of the file it saves, or None."""
        path = os.path.join(self.folder, name + ".SPC")
        self.keys("F5")
        self.type(name)
        self.keys("Return")
        if not wait_for(lambda: os.path.exists(path) and os.path.getsize(path) == 514, 30):
            return None
        with open(path, "rb") as source:
            return list(struct.unpack("<257H", source.read()))

    def end(self, seconds=30):
        """Esc; the program's exit code, or None when it did not end."""
        self.keys("Escape")
        try:
            return self.program.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def error_text(self):
        """What the program has written on its standard error."""
        with open(os.path.join(self.folder, "program-stderr.txt"), "rb") as source:
            return source.read().decode(errors="replace")

    def stop(self):
        for process in (getattr(self, "program", None), self.sim, self.xvfb):
            if process is not None:
                stop(process)
        if getattr(self, "errors", None):
            self.errors.close()


class SnapshotRecorder:
    """Every snapshot the program writes, kept by its sequence number: the
    file is read every 10 ms, and the program writes at most once a second
    (but at its end), so none is missed."""

    def __init__(self, station):
        self.station = station
        self.seen = {}
        self._stopping = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stopping.is_set():
            snapshot = self.station.snapshot()
            if snapshot:
                self.seen.setdefault(snapshot["sequence"], snapshot)
            time.sleep(0.01)

    def get(self, sequence, seconds=5):
        """The snapshot of that number, once it has been seen."""
        return wait_for(lambda: self.seen.get(sequence), seconds, step=0.01)

    def stop(self):
        self._stopping.set()
        self._thread.join()


# ---- HTTP ----

def get(port, target, headers=None, method="GET", seconds=REQUEST_SECONDS):
    """(status, headers in small letters, body bytes) of one request."""
    connection = http.client.HTTPConnection(LOOPBACK, port, timeout=seconds)
    try:
        connection.request(method, target, headers=headers or {})
        response = connection.getresponse()
        body = response.read()
        return response.status, {k.lower(): v for k, v in response.getheaders()}, body
    finally:
        connection.close()


def raw(port, data, seconds=REQUEST_SECONDS):
    """The bytes the server sends back for `data` until it closes, or until `seconds`."""
    with socket.create_connection((LOOPBACK, port), timeout=seconds) as connection:
        connection.sendall(data)
        received = b""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                chunk = connection.recv(65536)
            except socket.timeout:
                break
            except ConnectionResetError:
                break
            if not chunk:
                break
            received += chunk
        return received


def status_of(reply):
    """The status code of a raw reply, or None."""
    match = re.match(rb"HTTP/1\.[01] (\d{3}) ", reply)
    return int(match.group(1)) if match else None


def wait_for(condition, seconds, step=0.05):
    """Polls `condition` until it gives something true or `seconds` pass; its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def scratch(purpose):
    """A fresh directory that goes when the test program ends."""
    directory = tempfile.TemporaryDirectory(prefix="spectro-serve-%s-" % purpose)

    def remove():
        _stop_all()  # nothing started may still use it
        directory.cleanup()

    atexit.register(remove)
    return directory.name
