#!/usr/bin/env python3
"""spectro_tool serve's page in a real headless Chromium, driven by Selenium
through chromedriver, while the real program (spectro_com2 in its window on a
private X server, played with xdotool) measures the real simulator's events
and writes its live snapshot.

- The plot follows the data: the bars the page has drawn, read back against
  its own drawn count axis, are the counts of the snapshot it says it shows,
  on the linear and the logarithmic scale, and so are the readouts; each
  snapshot is on the page within the snapshot interval plus a second of its
  taking; the keV axis stands where the calibration puts each energy.
- A restart of the server is survived by the page on its own, without a
  reload.
- A page of another origin can read nothing of the API, and the server under
  a foreign host name (a DNS rebinding) answers nothing but 403; behind a
  token, the page works with the token given as the browser's password.
- The page loads nothing from anywhere else.
- Every event the simulator sent is counted, and the program's last snapshot
  (its end flag set) is what it saves with F5; the page shows it.

  browser_test.py --tool build/spectro_tool --sim build/instrument_sim
                  --program build/spectro_com2 [--screenshot FILE.png]
"""

import argparse
import http.server
import json
import math
import os
import re
import signal
import sys
import threading
import time
import unittest

import serve_kit as kit

CHROMIUM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "chromium_child.sh")
CHROMEDRIVER = "/usr/bin/chromedriver"
# The page's plot: the tallest bar, and the x of channel position 0.
AREA_HEIGHT = 360
AREA_LEFT = 72
CHANNEL_WIDTH = 3
KEV_PER_CHANNEL = 32
# The program writes a snapshot at most once a second; the page is to show it
# within that and one more second.
SNAPSHOT_INTERVAL = 1.0
LATENCY = SNAPSHOT_INTERVAL + 1.0
# The simulator's events: more than the tests before the last one take at
# the line rate (at most 120 a second), which then waits for the last of them.
EVENTS = 3600

OPTIONS = None

DRAWN = """
const text = (id) => document.getElementById(id).textContent;
const ticks = (selector, coordinate) => [...document.querySelectorAll(selector)].map(
    (tick) => [tick.querySelector("text").textContent,
               Number(tick.querySelector("line").getAttribute(coordinate))]);
return {
  bars: [...document.querySelectorAll("#bars rect")].map((bar) => [
      Number(bar.dataset.channel), Number(bar.getAttribute("y")),
      Number(bar.getAttribute("height"))]),
  countTicks: ticks(".count-tick", "y1"),
  channelTicks: ticks(".channel-tick", "x1"),
  footer: text("footer"), state: text("state"), exposure: text("exposure"),
  rate: text("rate"), total: text("total"), started: text("started"),
  connection: text("connection"), warning: text("warning"),
  mark: window.spectroTestMark || null,
};
"""

ATTACKER_PAGE = """<!DOCTYPE html>
<html><body><script>
const base = "http://127.0.0.1:" + location.search.slice(1);
window.outcome = {};
fetch(base + "/api/stations/LAB").then((r) => r.text()).then(
    () => { outcome.fetch = "read"; }, (e) => { outcome.fetch = "refused: " + e.name; });
fetch(base + "/metrics", { mode: "no-cors" }).then(
    (r) => { outcome.opaque = r.type + " " + r.status; }, () => { outcome.opaque = "refused"; });
const xhr = new XMLHttpRequest();
xhr.open("GET", base + "/api/stations");
xhr.onload = () => { outcome.xhr = "read " + xhr.responseText.length; };
xhr.onerror = () => { outcome.xhr = "refused"; };
xhr.send();
const events = new EventSource(base + "/api/stations/LAB/events");
events.onmessage = () => { outcome.events = "read"; };
events.onerror = () => { if (!outcome.events) outcome.events = "refused"; events.close(); };
</script></body></html>
"""


def browser(profile, extra=()):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--window-size=1120,900"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    for flag in flags + list(extra):
        options.add_argument(flag)
    service = Service(executable_path=CHROMEDRIVER, log_path=os.path.join(profile, "driver.log"),
                      popen_kw={"preexec_fn": kit.die_with_parent})
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(30)
    return driver


def sequence_of(drawn):
    match = re.search(r"snapshot (\d+) ", drawn["footer"])
    return int(match.group(1)) if match else None


def read_snapshot(path):
    with open(path, "rb") as source:
        return kit.decode_snapshot(source.read())


class Plot(unittest.TestCase):
    """One simulator run, one server, one browser, for the whole class."""

    @classmethod
    def setUpClass(cls):
        cls.folder = kit.scratch("browser")
        cls.histogram = os.path.join(cls.folder, "sent.txt")
        cls.station = kit.Station(OPTIONS.program,
                                  [OPTIONS.sim, "--hold", "--rate", "120", "--seed", "26",
                                   "--events", str(EVENTS), "--histogram", cls.histogram],
                                  cls.folder)
        cls.snapshot = cls.station.snapshot_path
        if not cls.station.start_counting():
            cls.station.stop()
            raise RuntimeError("the program did not start counting")
        cls.station.sim.send_signal(signal.SIGUSR1)  # the events from now on
        cls.recorder = kit.SnapshotRecorder(cls.station)
        cls.server_arguments = ["--station", "LAB=" + cls.snapshot, "--calibration",
                                "0,%d" % KEV_PER_CHANNEL]
        cls.server = kit.Server([OPTIONS.tool], cls.server_arguments + ["--listen", "127.0.0.1:0"])
        cls.profile = kit.scratch("chromium")
        cls.driver = browser(cls.profile, ["--host-resolver-rules=MAP rebind.test 127.0.0.1"])
        cls.origin = "http://127.0.0.1:%d" % cls.server.port
        cls.driver.get(cls.origin + "/")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop_cleanly()
        cls.recorder.stop()
        cls.station.stop()

    def drawn(self):
        return self.driver.execute_script(DRAWN)

    def wait_for_snapshot(self, newer_than=0, seconds=15):
        """The drawn page once it shows a snapshot after `newer_than`."""
        def shown():
            drawn = self.drawn()
            sequence = sequence_of(drawn)
            return drawn if sequence and sequence > newer_than else None
        drawn = kit.wait_for(shown, seconds, step=0.05)
        self.assertTrue(drawn, "no snapshot after %d on the page" % newer_than)
        return drawn

    def check_bars(self, drawn, logarithmic):
        """The bars against the page's own count axis and the snapshot shown."""
        snapshot = self.recorder.get(sequence_of(drawn))
        self.assertTrue(snapshot, "the program wrote no snapshot %s" % sequence_of(drawn))
        counts = snapshot["words"][1:]
        ticks = sorted((float(label), y) for label, y in drawn["countTicks"])
        bottom_value, baseline = ticks[0]
        top_value, top = ticks[-1]
        height = baseline - top
        self.assertAlmostEqual(height, AREA_HEIGHT)
        if logarithmic:
            self.assertEqual(bottom_value, 1)
            decades = math.log10(top_value)
            self.assertEqual([value for value, _ in ticks],
                             [10.0 ** d for d in range(int(decades) + 1)])
            self.assertGreaterEqual(top_value, max(counts))
        else:
            self.assertEqual(bottom_value, 0)
            step = ticks[1][0] - ticks[0][0]
            self.assertTrue(max(counts) <= top_value < max(max(counts), 1) + step, ticks)
        bars = sorted(drawn["bars"])
        self.assertEqual([channel for channel, _, _ in bars], list(range(1, 257)))
        for (channel, y, bar), count in zip(bars, counts):
            if count == 0:
                expected = 0
            elif logarithmic:
                expected = max(math.log10(count) / decades * height, 1)
            else:
                expected = max(count / top_value * height, 1)
            self.assertAlmostEqual(bar, expected, places=3, msg="channel %d, %d counts" %
                                   (channel, count))
            self.assertAlmostEqual(y + bar, baseline, places=3)
        return snapshot

    def check_readouts(self, drawn, snapshot):
        exposure = snapshot["words"][0]
        total = sum(snapshot["words"][1:])
        self.assertEqual(drawn["state"], "Live measurement")
        self.assertEqual(drawn["exposure"], "%d s" % exposure)
        self.assertEqual(drawn["total"], str(total))
        self.assertEqual(drawn["rate"], "%.3f /s" % (total / exposure) if exposure else "–")
        self.assertEqual(drawn["started"],
                         time.strftime("%Y-%m-%d %H:%M:%SZ", time.gmtime(snapshot["run_start"])))
        self.assertEqual(drawn["warning"], "")

    def set_choice(self, name, value):
        self.driver.execute_script(
            "document.querySelector('input[name=%s][value=%s]').click();" % (name, value))

    def test_1_plot_follows_the_counts(self):
        first = self.wait_for_snapshot()
        seen = {}
        last = sequence_of(first)
        deadline = time.monotonic() + 9
        while time.monotonic() < deadline:
            drawn = self.drawn()
            sequence = sequence_of(drawn)
            if sequence != last:
                arrived = time.time()
                snapshot = self.check_bars(drawn, logarithmic=False)
                self.check_readouts(drawn, snapshot)
                seen[sequence] = arrived - snapshot["taken_ms"] / 1000
                last = sequence
            time.sleep(0.05)
        self.assertGreaterEqual(len(seen), 5, seen)
        self.assertLess(max(seen.values()), LATENCY, seen)
        self.assertGreater(sum(read_snapshot(self.snapshot)["words"][1:]), 500)

    def test_2_logarithmic_scale(self):
        self.set_choice("scale", "log")
        try:
            drawn = self.wait_for_snapshot()
            # The scale changes at once, on the snapshot already there.
            snapshot = self.check_bars(drawn, logarithmic=True)
            self.check_readouts(drawn, snapshot)
            newer = self.wait_for_snapshot(sequence_of(drawn))
            self.check_bars(newer, logarithmic=True)
        finally:
            self.set_choice("scale", "linear")

    def test_3_kev_axis_where_the_calibration_puts_each_energy(self):
        self.set_choice("axis", "energy")
        try:
            drawn = self.wait_for_snapshot()
            ticks = drawn["channelTicks"]
            self.assertEqual([label for label, _ in ticks],
                             [str(1000 * i) for i in range(9)])
            for label, x in ticks:
                # E = 32 keV per channel position: x = E / 32.
                self.assertAlmostEqual(x, AREA_LEFT + int(label) / KEV_PER_CHANNEL *
                                       CHANNEL_WIDTH, places=3)
        finally:
            self.set_choice("axis", "channel")
        drawn = self.drawn()
        self.assertEqual([label for label, _ in drawn["channelTicks"]][:2], ["1", "32"])

    def test_4_page_loads_nothing_from_elsewhere(self):
        names = self.driver.execute_script(
            "return performance.getEntriesByType('resource').map((entry) => entry.name);")
        self.assertTrue(names, "the page made no requests at all")
        for name in names:
            self.assertTrue(name.startswith(self.origin + "/"), name)

    def test_5_server_restart_is_survived_without_a_reload(self):
        self.driver.execute_script("window.spectroTestMark = 'still the same page';")
        before = sequence_of(self.wait_for_snapshot())
        port = self.server.port
        self.server.stop_cleanly()
        self.assertTrue(kit.wait_for(lambda: self.drawn()["connection"] == "reconnecting", 10))
        # Meanwhile the run goes on.
        kit.wait_for(lambda: read_snapshot(self.snapshot)["sequence"] > before + 1, 5)
        type(self).server = kit.Server([OPTIONS.tool], self.server_arguments +
                                       ["--listen", "127.0.0.1:%d" % port])
        drawn = self.wait_for_snapshot(before + 1, seconds=15)
        self.assertEqual(drawn["mark"], "still the same page")
        self.assertEqual(drawn["connection"], "live")
        self.check_bars(drawn, logarithmic=False)

    def test_6_another_origin_reads_nothing(self):
        attacker = os.path.join(self.folder, "attacker")
        os.makedirs(attacker, exist_ok=True)
        with open(os.path.join(attacker, "index.html"), "w") as page:
            page.write(ATTACKER_PAGE)

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=attacker, **kwargs)

            def log_message(self, *args):
                pass

        other = http.server.ThreadingHTTPServer((kit.LOOPBACK, 0), Quiet)
        thread = threading.Thread(target=other.serve_forever, daemon=True)
        thread.start()
        try:
            self.driver.get("http://127.0.0.1:%d/index.html?%d" % (other.server_address[1],
                                                                    self.server.port))
            outcome = kit.wait_for(lambda: self.driver.execute_script(
                "return Object.keys(outcome).length === 4 ? outcome : null;"), 15, step=0.1)
            self.assertEqual(outcome, {"fetch": "refused: TypeError", "xhr": "refused",
                                       "events": "refused", "opaque": "opaque 0"})
            # The server itself under a name that is not its own: nothing but 403.
            self.driver.get("http://rebind.test:%d/api/stations/LAB" % self.server.port)
            body = self.driver.find_element("tag name", "body").text
            self.assertEqual(body, "this server does not answer to that host name")
        finally:
            other.shutdown()
            other.server_close()
            self.driver.get(self.origin + "/")

    def test_7_page_behind_the_token_works_with_the_browsers_password(self):
        token = os.path.join(self.folder, "token")
        with open(token, "w") as out:
            out.write("browser-token-0123456789\n")
        locked = kit.Server([OPTIONS.tool], self.server_arguments +
                            ["--listen", "127.0.0.1:0", "--token-file", token])
        try:
            # As a user answers the browser's question: any name, the token as the password.
            self.driver.get("http://anyone:browser-token-0123456789@127.0.0.1:%d/" % locked.port)
            drawn = self.wait_for_snapshot()
            self.assertEqual(drawn["connection"], "live")
            self.check_bars(drawn, logarithmic=False)
        finally:
            self.driver.get(self.origin + "/")
            locked.stop_cleanly()

    def test_8_the_last_snapshot_is_what_the_program_saves(self):
        station = self.station
        self.assertTrue(station.wait_for_sim_line("events sent: %d" % EVENTS, EVENTS / 100 + 30))
        with open(self.histogram) as sent:
            numbers = [int(n) for n in sent.read().split()]
        counts = [min(n, 65535) for n in numbers[1::2]]  # "channel count" lines, 1 to 256
        # Every event is counted, and the program's next snapshot has the last ones.
        self.assertTrue(station.wait_for_snapshot(lambda s: s["words"][1:] == counts, 10))
        station.keys("F3")
        stopped = station.wait_for_snapshot(lambda s: not s["acquiring"])
        self.assertTrue(stopped, "no snapshot of the stopped measurement")
        saved = station.save("FINAL")
        self.assertTrue(saved, "F5 saved nothing")
        self.assertEqual(saved[1:], counts)
        self.assertEqual(station.end(), 0)
        self.assertEqual(station.error_text(), "")
        final = read_snapshot(self.snapshot)
        self.assertTrue(final["ended"])
        self.assertFalse(final["acquiring"])
        self.assertEqual(final["words"], saved)
        self.assertEqual(final["words"], stopped["words"])
        drawn = self.wait_for_snapshot(final["sequence"] - 1)
        self.assertEqual(drawn["state"], "Program ended")
        self.check_bars(drawn, logarithmic=False)


def screenshot(path):
    """The page as a newcomer sees it, for the README: a run of a minute."""
    folder = kit.scratch("picture")
    station = kit.Station(OPTIONS.program, [OPTIONS.sim, "--rate", "400", "--seed", "7"], folder)
    station.start_counting()
    server = kit.Server([OPTIONS.tool], ["--station", "COM2=" + station.snapshot_path, "--listen",
                                         "127.0.0.1:0", "--calibration", "0,32"])
    driver = browser(kit.scratch("chromium"), ["--window-size=1000,930"])
    try:
        time.sleep(60)
        driver.get("http://127.0.0.1:%d/" % server.port)
        kit.wait_for(lambda: "snapshot" in driver.execute_script(
            "return document.getElementById('footer').textContent;"), 10)
        time.sleep(1)
        driver.save_screenshot(path)
    finally:
        driver.quit()
        server.stop()
        station.stop()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshot")
    OPTIONS, rest = parser.parse_known_args()
    if OPTIONS.screenshot:
        screenshot(OPTIONS.screenshot)
        return
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
