#!/usr/bin/env python3
"""spectro_tool serve on its sockets: the security rules as a table of cases
(a bind beyond loopback without a token, a wrong token, a wrong Host, other
methods than GET and HEAD, an oversized header, a slow client, a connection
flood, too many event streams, CORS), and what the API answers (ETag and 304,
the event stream's resumption, the downloads byte for byte as `spectro_tool
convert` writes them, the metrics' values). Every case is bounded in requests
and time, on loopback, on free ports.

  api_security_test.py --tool build/spectro_tool [--server COMMAND...]

--tool is the Linux tool: it converts the downloads' reference files and is
the server unless --server, the last option, names another command for it
(the Windows tool under the Wine runner, say).
"""

import argparse
import os
import re
import socket
import sys
import time
import unittest

import serve_kit as kit

TOKEN = "lab-token-0123456789abcdef"
WORDS = [600] + [(c * 37) % 1000 for c in range(1, 257)]
CALIBRATION = ["--calibration", "-12.5,3.25,0.0001"]

# Set by main().
TOOL = None
SERVER = None
WINE = False


def read(path):
    with open(path, "rb") as source:
        return source.read()


def snapshot(sequence, words=WORDS, **fields):
    return kit.encode_snapshot(words, sequence=sequence, target=900,
                               taken_ms=1767347400000 + sequence * 1000,
                               run_start=1767346800, **fields)


class EventStream:
    """An event stream's client on a socket: its header, then event by event."""

    def __init__(self, port, last_id=None):
        self.connection = socket.create_connection((kit.LOOPBACK, port), timeout=5)
        self.connection.sendall(b"GET /api/stations/LAB/events HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                (b"Last-Event-ID: %s\r\n" % last_id.encode() if last_id else b"") +
                                b"\r\n")
        self.buffer = b""
        self.seen = ""  # everything of the body so far
        self.header = None

    def next_event(self, seconds=5):
        """(id, data) of the next event with data; None when none comes in `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            if self.header is None and b"\r\n\r\n" in self.buffer:
                self.header, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
                self.seen += self.buffer.decode()
            if self.header is not None:
                while b"\n\n" in self.buffer:
                    block, self.buffer = self.buffer.split(b"\n\n", 1)
                    fields = dict(line.split(": ", 1) for line in block.decode().split("\n")
                                  if ": " in line)
                    if "data" in fields:
                        return fields.get("id"), fields["data"]
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.connection.settimeout(left)
            try:
                chunk = self.connection.recv(65536)
            except socket.timeout:
                return None
            if not chunk:
                raise AssertionError("the event stream ended")
            if self.header is not None:
                self.seen += chunk.decode()
            self.buffer += chunk

    def close(self):
        self.connection.close()


class ServeLane(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = kit.scratch("api")
        cls.path = os.path.join(cls.folder, "spectro-COM2.live")
        kit.write_snapshot(cls.path, snapshot(1))
        with open(os.path.join(cls.folder, "token"), "w") as out:
            out.write(TOKEN + "\n")
        # The stations' paths relative to the server's folder, which both
        # platforms take as they are.
        cls.open = kit.Server(SERVER, ["--station", "LAB=spectro-COM2.live", "--listen",
                                       "127.0.0.1:0"] + CALIBRATION, cwd=cls.folder)
        cls.locked = kit.Server(SERVER, ["--station", "LAB=spectro-COM2.live", "--listen", "127.0.0.1:0",
                                         "--token-file", "token"], cwd=cls.folder)

    @classmethod
    def tearDownClass(cls):
        for server in (cls.open, cls.locked):
            if WINE:
                server.stop()  # the runner ends with the signal's code
            else:
                server.stop_cleanly()

    def files(self):
        return {name: read(os.path.join(self.folder, name))
                for name in sorted(os.listdir(self.folder))}


class Refusals(ServeLane):
    def test_bind_beyond_loopback_needs_a_token_that_is_no_argument(self):
        # Each is refused before the server makes a socket: nothing binds beyond loopback.
        env_short = dict(os.environ, SPECTRO_SERVE_TOKEN="short")
        cases = [
            ("no token", ["--listen", "0.0.0.0:0"], None, "needs a token"),
            ("ipv6 everywhere", ["--listen", "[::]:0"], None, "needs a token"),
            ("token as argument", ["--listen", "0.0.0.0:0", "--token", TOKEN], None,
             "never given on the command line"),
            ("short token", ["--listen", "0.0.0.0:0"], env_short, "16 to 256 characters"),
        ]
        for name, arguments, env, message in cases:
            with self.subTest(name):
                started = time.monotonic()
                code, out, err = kit.run(SERVER + ["serve", "--station", "LAB=spectro-COM2.live"] +
                                         arguments, seconds=60, cwd=self.folder, env=env)
                self.assertEqual(code, 2, err)
                self.assertIn(message, err)
                self.assertNotIn("http://", out)
                self.assertLess(time.monotonic() - started, 30)

    def test_token(self):
        import base64
        basic = "Basic " + base64.b64encode(("anyone:" + TOKEN).encode()).decode()
        wrong = "Basic " + base64.b64encode(("anyone:" + TOKEN + "x").encode()).decode()
        cases = [("none", {}, 401), ("bearer", {"Authorization": "Bearer " + TOKEN}, 200),
                 ("wrong bearer", {"Authorization": "Bearer " + TOKEN[:-1]}, 401),
                 ("basic", {"Authorization": basic}, 200), ("wrong basic", {"Authorization": wrong},
                                                            401),
                 ("token alone", {"Authorization": TOKEN}, 401)]
        for name, headers, expected in cases:
            for target in ("/", "/api/stations/LAB", "/metrics", "/api/stations/LAB/spectrum.csv"):
                with self.subTest(name, target=target):
                    status, answer, _ = kit.get(self.locked.port, target, headers)
                    self.assertEqual(status, expected)
                    if expected == 401:
                        self.assertTrue(answer["www-authenticate"].startswith("Basic "))

    def test_host(self):
        port = self.open.port
        cases = [("address", "127.0.0.1:%d" % port, 200), ("localhost", "localhost:%d" % port, 200),
                 ("rebinding", "attacker.example:%d" % port, 403),
                 ("address in a name", "127.0.0.1.attacker.example", 403),
                 ("malformed", "127.0.0.1:%d:1" % port, 400)]
        for name, host, expected in cases:
            with self.subTest(name):
                reply = kit.raw(port, b"GET /api/stations HTTP/1.1\r\nHost: " + host.encode() +
                                b"\r\nConnection: close\r\n\r\n")
                self.assertEqual(kit.status_of(reply), expected, reply[:200])
        reply = kit.raw(port, b"GET / HTTP/1.1\r\nConnection: close\r\n\r\n")
        self.assertEqual(kit.status_of(reply), 400)
        # Behind the token, a wrong host is refused before the token is asked for.
        reply = kit.raw(self.locked.port, b"GET / HTTP/1.1\r\nHost: attacker.example\r\n"
                        b"Connection: close\r\n\r\n")
        self.assertEqual(kit.status_of(reply), 403)

    def test_only_get_and_head(self):
        before = self.files()
        for method in ("POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "CONNECT"):
            for target in ("/", "/api/stations/LAB", "/api/stations/LAB/events"):
                with self.subTest(method, target=target):
                    status, headers, _ = kit.get(self.open.port, target, method=method)
                    self.assertEqual(status, 405)
                    self.assertEqual(headers["allow"], "GET, HEAD")
        # A request with a body is no GET either.
        reply = kit.raw(self.open.port, b"PUT /api/stations/LAB HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        b"Content-Length: 5\r\n\r\nhello")
        self.assertEqual(kit.status_of(reply), 413)
        status, headers, body = kit.get(self.open.port, "/", method="HEAD")
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(int(headers["content-length"]), len(kit.get(self.open.port, "/")[2]))
        self.assertEqual(self.files(), before, "a request changed a file")

    def test_oversized_header(self):
        reply = kit.raw(self.open.port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " +
                        b"x" * 16384 + b"\r\n\r\n")
        self.assertEqual(kit.status_of(reply), 431)
        status, _, _ = kit.get(self.open.port, "/api/stations")
        self.assertEqual(status, 200)

    def test_slow_and_idle_clients_are_cut_off(self):
        limit = 10 + 3  # the server's time for a request, and some slack
        slow = socket.create_connection((kit.LOOPBACK, self.open.port), timeout=1)
        idle = socket.create_connection((kit.LOOPBACK, self.open.port), timeout=1)
        started = time.monotonic()
        closed = {}
        request = b"GET /api/stations HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        sent = 0
        while len(closed) < 2 and time.monotonic() - started < limit + 2:
            for name, connection in (("slow", slow), ("idle", idle)):
                if name in closed:
                    continue
                try:
                    if name == "slow" and sent < len(request):
                        connection.send(request[sent:sent + 1])
                        sent += 1
                    if connection.recv(4096) == b"":
                        closed[name] = time.monotonic() - started
                except socket.timeout:
                    pass
                except (ConnectionResetError, BrokenPipeError):
                    closed[name] = time.monotonic() - started
            # Meanwhile everyone else is served at once.
            asked = time.monotonic()
            status, _, _ = kit.get(self.open.port, "/api/stations", seconds=5)
            self.assertEqual(status, 200)
            self.assertLess(time.monotonic() - asked, 2)
        slow.close()
        idle.close()
        self.assertEqual(sorted(closed), ["idle", "slow"], closed)
        self.assertLess(max(closed.values()), limit)

    def test_connection_flood(self):
        flood = []
        try:
            for _ in range(120):
                flood.append(socket.create_connection((kit.LOOPBACK, self.open.port), timeout=5))
            # Beyond the server's 64 connections each one is answered 503 or
            # closed at once, and so is a newcomer: nobody waits.
            answered = 0
            for connection in flood[64:]:
                connection.settimeout(3)
                try:
                    reply = connection.recv(4096)
                except (socket.timeout, ConnectionResetError):
                    reply = None
                self.assertIsNotNone(reply, "a connection beyond the bound was left waiting")
                if kit.status_of(reply) == 503:
                    answered += 1
                    # The refusal is a whole answer, and the connection ends after it.
                    while True:
                        try:
                            chunk = connection.recv(4096)
                        except (socket.timeout, ConnectionResetError):
                            break
                        if not chunk:
                            break
                        reply += chunk
                    head, body = reply.split(b"\r\n\r\n", 1)
                    length = int(re.search(rb"Content-Length: (\d+)", head).group(1))
                    self.assertEqual(len(body), length, reply)
            self.assertGreater(answered, 0)
            asked = time.monotonic()
            reply = kit.raw(self.open.port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", seconds=3)
            self.assertIn(kit.status_of(reply), (503, None))
            self.assertLess(time.monotonic() - asked, 3)
            if not WINE:
                descriptors = len(os.listdir("/proc/%d/fd" % self.open.process.pid))
                self.assertLess(descriptors, 64 + 16 + 32)
        finally:
            for connection in flood:
                connection.close()
        # Once the flood has gone, the server answers again.
        status = kit.wait_for(lambda: kit.get(self.open.port, "/api/stations", seconds=3)[0] == 200,
                              seconds=5, step=0.1)
        self.assertTrue(status)

    def test_event_streams_are_bounded(self):
        streams = []
        try:
            request = (b"GET /api/stations/LAB/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            for _ in range(32):
                connection = socket.create_connection((kit.LOOPBACK, self.open.port), timeout=5)
                connection.sendall(request)
                self.assertTrue(connection.recv(4096).startswith(b"HTTP/1.1 200 "))
                streams.append(connection)
            reply = kit.raw(self.open.port, request, seconds=5)
            self.assertEqual(kit.status_of(reply), 503)
        finally:
            for connection in streams:
                connection.close()

    def test_no_cors(self):
        status, headers, _ = kit.get(self.open.port, "/api/stations/LAB",
                                     {"Origin": "http://attacker.example"})
        self.assertEqual(status, 200)
        status, preflight, _ = kit.get(self.open.port, "/api/stations/LAB",
                                       {"Origin": "http://attacker.example",
                                        "Access-Control-Request-Method": "GET"},
                                       method="OPTIONS")
        self.assertEqual(status, 405)
        for answer in (headers, preflight):
            self.assertFalse([name for name in answer if name.startswith("access-control")])


class Api(ServeLane):
    def test_etag_and_304(self):
        status, headers, body = kit.get(self.open.port, "/api/stations/LAB")
        self.assertEqual(status, 200)
        etag = headers["etag"]
        status, again, body = kit.get(self.open.port, "/api/stations/LAB",
                                      {"If-None-Match": etag})
        self.assertEqual((status, body, again["etag"]), (304, b"", etag))

    def test_downloads_are_what_convert_writes(self):
        for extension in ("n42", "csv", "spe"):
            with self.subTest(extension):
                status, headers, body = kit.get(self.open.port,
                                                "/api/stations/LAB/spectrum." + extension)
                self.assertEqual(status, 200)
                self.assertEqual(headers["content-disposition"],
                                 'attachment; filename="LAB.%s"' % extension)
                reference = os.path.join(self.folder, "reference." + extension)
                code, _, err = kit.run([TOOL, "convert", "spectro-COM2.live", reference] + CALIBRATION,
                                       cwd=self.folder)
                self.assertEqual(code, 0, err)
                self.assertEqual(body, read(reference))
                os.remove(reference)

    def test_events_resume_where_the_client_was(self):
        first = EventStream(self.open.port)
        tag, data = first.next_event()
        self.assertIn('"sequence":1', data)
        first.close()
        # Back with the id of the snapshot still current: nothing again...
        second = EventStream(self.open.port, tag)
        self.assertIsNone(second.next_event(seconds=1.5))
        self.assertIn("retry: 1000", second.seen)
        # ...until there is a new one.
        kit.write_snapshot(self.path, snapshot(2))
        newer, data = second.next_event()
        self.assertNotEqual(newer, tag)
        self.assertIn('"sequence":2', data)
        second.close()
        kit.write_snapshot(self.path, snapshot(1))

    def test_metrics_are_the_snapshots_figures(self):
        status, headers, body = kit.get(self.open.port, "/metrics")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "text/plain; version=0.0.4; charset=utf-8")
        values = dict(re.findall(r'^(spectro_[a-z_]+)\{station="LAB"[^}]*\} (\S+)$',
                                 body.decode(), re.M))
        current = kit.decode_snapshot(read(self.path))
        self.assertEqual(float(values["spectro_exposure_seconds"]), current["words"][0])
        self.assertEqual(float(values["spectro_counts_total"]), sum(current["words"][1:]))
        self.assertEqual(float(values["spectro_exposure_target_seconds"]), 900)
        self.assertEqual(float(values["spectro_acquiring"]), 1)


def main():
    global TOOL, SERVER, WINE
    arguments = sys.argv[1:]
    server = []
    if "--server" in arguments:
        at = arguments.index("--server")
        arguments, server = arguments[:at], arguments[at + 1:]
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    options, rest = parser.parse_known_args(arguments)
    TOOL = os.path.abspath(options.tool)
    SERVER = server or [TOOL]
    WINE = bool(server)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
