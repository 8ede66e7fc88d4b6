#!/usr/bin/env python3
"""spectro_tool serve's /metrics collected by a real Prometheus (Debian's),
started here on loopback with the sample scrape job of packaging/monitoring
for two stations, each a server of its own behind the lab's token: its query
API returns the stations' exposures and counts equal to their snapshots,
and again once the snapshots change. promtool accepts the sample job, and
every query of the sample Grafana dashboard is one Prometheus answers, on
metrics the stations have.

  prometheus_test.py --tool build/spectro_tool --samples packaging/monitoring
"""

import argparse
import json
import os
import re
import sys
import time
import unittest
import urllib.parse

import serve_kit as kit

OPTIONS = None
TOKEN = "the-labs-own-token-26"


def words(exposure, scale):
    return [exposure] + [(c * scale) % 500 for c in range(1, 257)]


class Collected(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = kit.scratch("prometheus")
        token = os.path.join(cls.folder, "spectro.token")
        with open(token, "w") as out:
            out.write(TOKEN + "\n")
        cls.stations = {"lab-a": os.path.join(cls.folder, "a.live"),
                        "lab-b": os.path.join(cls.folder, "b.live")}
        cls.write("lab-a", words(321, 7), sequence=1, target=600)
        cls.write("lab-b", words(654, 11), sequence=1, acquiring=False)
        cls.servers = [kit.Server([OPTIONS.tool], ["--station", name + "=" + path, "--listen",
                                                   "127.0.0.1:0", "--token-file", token])
                       for name, path in cls.stations.items()]
        # The sample job, with the test's token file and the two stations here.
        with open(os.path.join(OPTIONS.samples, "prometheus.yml")) as sample:
            config = sample.read()
        config = config.replace("/etc/prometheus/spectro.token", token)
        config = re.sub(r"(?m)^          - station1\.lab\.example:8642\n"
                        r"          - station2\.lab\.example:8642$",
                        "\n".join("          - 127.0.0.1:%d" % s.port for s in cls.servers),
                        config)
        config = config.replace("scrape_interval: 5s", "scrape_interval: 1s").replace(
            "scrape_timeout: 4s", "scrape_timeout: 1s")
        assert "127.0.0.1" in config, config
        cls.config = os.path.join(cls.folder, "prometheus.yml")
        with open(cls.config, "w") as out:
            out.write(config)
        cls.port = kit.free_port()
        cls.prometheus = kit.start(
            ["prometheus", "--config.file=" + cls.config,
             "--storage.tsdb.path=" + os.path.join(cls.folder, "data"),
             "--web.listen-address=%s:%d" % (kit.LOOPBACK, cls.port), "--log.level=warn"],
            stdout=kit.subprocess.DEVNULL, stderr=kit.subprocess.PIPE)
        ready = kit.wait_for(lambda: cls.answer("/-/ready") is not None, 60, step=0.2)
        if not ready:
            kit.stop(cls.prometheus)
            raise RuntimeError("Prometheus did not get ready")

    @classmethod
    def tearDownClass(cls):
        kit.stop(cls.prometheus)
        for server in cls.servers:
            server.stop_cleanly()

    @classmethod
    def write(cls, station, spectrum, sequence, **fields):
        kit.write_snapshot(cls.stations[station],
                           kit.encode_snapshot(spectrum, sequence=sequence, **fields))

    @classmethod
    def answer(cls, target):
        try:
            status, _, body = kit.get(cls.port, target, seconds=5)
        except OSError:
            return None
        return body if status == 200 else None

    def query(self, expression):
        body = self.answer("/api/v1/query?query=" + urllib.parse.quote(expression))
        self.assertIsNotNone(body, expression)
        result = json.loads(body)
        self.assertEqual(result["status"], "success", result)
        return result["data"]["result"]

    def by_station(self, expression):
        """The values by station label, or by instance for series without one."""
        return {sample["metric"].get("station", sample["metric"].get("instance")):
                float(sample["value"][1]) for sample in self.query(expression)}

    def wait_for_values(self, expression, expected, seconds=60):
        values = kit.wait_for(lambda: self.by_station(expression) == expected and expected,
                              seconds, step=0.5)
        self.assertTrue(values, "%s: %s, not %s" % (expression, self.by_station(expression),
                                                    expected))

    def test_1_sample_job_is_a_valid_configuration(self):
        code, out, err = kit.run(["promtool", "check", "config", self.config])
        self.assertEqual(code, 0, out + err)

    def test_2_exposures_and_counts_are_the_snapshots(self):
        # Both targets up: the token works.
        self.wait_for_values("up", {"127.0.0.1:%d" % s.port: 1 for s in self.servers})
        self.wait_for_values("spectro_exposure_seconds", {"lab-a": 321, "lab-b": 654})
        self.wait_for_values("spectro_counts_total",
                             {"lab-a": sum(words(321, 7)[1:]), "lab-b": sum(words(654, 11)[1:])})
        self.wait_for_values("spectro_acquiring", {"lab-a": 1, "lab-b": 0})
        # Changed snapshots are collected as they come.
        self.write("lab-a", words(322, 13), sequence=2, target=600)
        self.write("lab-b", words(1200, 3), sequence=2, line_error=True)
        self.wait_for_values("spectro_exposure_seconds", {"lab-a": 322, "lab-b": 1200})
        self.wait_for_values("spectro_counts_total",
                             {"lab-a": sum(words(322, 13)[1:]), "lab-b": sum(words(1200, 3)[1:])})
        self.wait_for_values("spectro_line_error", {"lab-a": 0, "lab-b": 1})
        info = self.query("spectro_station_info")
        self.assertEqual(sorted((s["metric"]["station"], s["metric"]["port"]) for s in info),
                         [("lab-a", "COM2"), ("lab-b", "COM2")])

    def test_3_every_dashboard_query_is_answered(self):
        self.wait_for_values("spectro_snapshot_readable", {"lab-a": 1, "lab-b": 1})
        with open(os.path.join(OPTIONS.samples, "grafana-dashboard.json")) as source:
            dashboard = json.load(source)
        status, _, metrics = kit.get(self.servers[0].port, "/metrics",
                                     {"Authorization": "Bearer " + TOKEN})
        families = set(re.findall(r"^# TYPE (\S+) ", metrics.decode(), re.M))
        expressions = [target["expr"] for panel in dashboard["panels"]
                       for target in panel.get("targets", [])]
        self.assertGreaterEqual(len(expressions), 10)
        for expression in expressions:
            with self.subTest(expression):
                for name in re.findall(r"\bspectro_[a-z_]+", expression):
                    self.assertIn(name, families)
                # Grafana's variables as it fills them in.
                filled = expression.replace("$station", ".+").replace("$__rate_interval", "1m")
                # A rate needs two scrapes in its range.
                self.assertTrue(kit.wait_for(lambda: self.query(filled), 30, step=0.5), filled)
        variable = [v for v in dashboard["templating"]["list"] if v["name"] == "station"][0]
        match = re.fullmatch(r"label_values\((\w+), station\)", variable["definition"])
        body = json.loads(self.answer("/api/v1/label/station/values?match[]=" + match.group(1)))
        self.assertEqual(sorted(body["data"]), ["lab-a", "lab-b"])


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--samples", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
