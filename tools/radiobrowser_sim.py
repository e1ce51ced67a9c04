#!/usr/bin/env python3
"""A stand-in for the open radio directory's JSON API, for tests and benchmarks.

Usage: radiobrowser_sim.py [--port N] [--stations N] [--slow MS] [--broken] [--truncate]
                           [--gzip] [--hostile]

Serves generated stations (a fixed seed, so every run gives the same data) under
/json/stations and /json/stations/search (offset, limit, order=clickcount, reverse, hidebroken),
/json/countries, /json/states, /json/tags and /json/url/<uuid> (counts a click).
/test/clicks answers the clicks counted so far as {uuid: count}, /test/user-agents the User-Agent
of every /json/ request.
Switches: --slow waits MS milliseconds before each answer; --broken answers 500 to the station
list; --truncate cuts the second page of stations in the middle; --gzip compresses answers for
clients that accept it; --hostile mixes in stations with wrong types, huge strings and very
many tags. The first line on stdout is "radiobrowser_sim listening on http://127.0.0.1:PORT".
"""
import argparse
import gzip
import json
import random
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

COUNTRIES = [("DE", "Germany", ["Bayern", "Berlin", "Hessen"]),
             ("US", "The United States Of America", ["California", "Texas", "New York"]),
             ("FR", "France", ["Île-de-France", ""]),
             ("CN", "China", ["Beijing", "Shanghai"]),
             ("JP", "Japan", ["Tokyo"]),
             ("BR", "Brazil", ["São Paulo"]),
             ("", "", [""])]
TAGS = ["pop", "rock", "jazz", "classical", "news", "talk", "electronic", "sports", "country",
        "oldies", "christian", "dance", "hits", "80s", "blues", "ambient", "chillout", "kids",
        "weird tag", "obscure-noise"]
CODECS = [("MP3", 128), ("AAC", 64), ("AAC+", 48), ("OGG", 96), ("MP3", 320)]


def make_stations(count):
    rng = random.Random(22)
    stations = []
    for i in range(count):
        code, country, states = COUNTRIES[i % len(COUNTRIES)]
        codec, bitrate = CODECS[i % len(CODECS)]
        tags = rng.sample(TAGS, 1 + i % 3)
        # Every tenth station repeats the stream of the one before it; every eleventh is broken.
        stream = f"https://stream{i - 1 if i % 10 == 9 else i}.example.net/live"
        stations.append({
            "changeuuid": f"c-{i:08d}",
            "stationuuid": f"s-{i:08d}-0000-0000-0000-000000000000",
            "name": f"Station {i}",
            "url": stream + ".pls",
            "url_resolved": stream,
            "homepage": f"https://home{i}.example.net/",
            "favicon": f"https://home{i}.example.net/icon.png",
            "tags": ",".join(tags),
            "country": country,
            "countrycode": code,
            "iso_3166_2": "",
            "state": states[i % len(states)],
            "language": "english",
            "languagecodes": "en",
            "votes": rng.randint(0, 500),
            "lastchangetime_iso8601": "2026-01-01T00:00:00Z",
            "codec": codec,
            "bitrate": bitrate,
            "hls": 0,
            "lastcheckok": 0 if i % 11 == 5 else 1,
            "clickcount": (count - i) * 3,
            "clicktrend": 0,
            "ssl_error": 0,
            "geo_lat": None,
            "geo_long": None,
            "has_extended_info": False,
        })
    return stations


def hostile_stations():
    return [
        {"stationuuid": "h-1", "name": 12345, "url_resolved": ["x"], "lastcheckok": "yes"},
        {"stationuuid": "h-2", "name": "Huge " + "x" * 200000, "url_resolved": "https://huge.example.net/" +
         "y" * 100000, "lastcheckok": 1, "tags": "pop", "countrycode": "DE"},
        {"stationuuid": "h-3", "name": "Many tags", "url_resolved": "https://many.example.net/live",
         "lastcheckok": 1, "tags": ",".join("t%d" % n for n in range(1000000)), "countrycode": "ZZ",
         "clickcount": -5, "bitrate": "fast"},
        {"stationuuid": "h-4", "name": "Comma, newline\nname", "url_resolved": "https://comma.example.net/a,b",
         "lastcheckok": 1, "tags": None, "countrycode": 7, "state": {"a": 1}},
        "not an object",
        None,
    ]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="application/json"):
        opts = self.server.opts
        if opts.slow:
            time.sleep(opts.slow / 1000.0)
        data = body.encode("utf-8") if isinstance(body, str) else body
        encoding = None
        if opts.gzip and "gzip" in self.headers.get("Accept-Encoding", ""):
            data = gzip.compress(data, compresslevel=5)
            encoding = "gzip"
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def send_truncated(self, body):
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[: len(data) // 2])
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        self.handle_request()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        if length:
            self.rfile.read(length)
        self.handle_request()

    def handle_request(self):
        srv = self.server
        parts = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(parts.query))
        path = parts.path.rstrip("/")
        if path.startswith("/json/"):
            with srv.lock:
                srv.user_agents.append(self.headers.get("User-Agent", ""))
        if path in ("/json/stations", "/json/stations/search"):
            if srv.opts.broken:
                self.send_body(500, '{"error": "broken"}')
                return
            stations = srv.ordered(query.get("hidebroken") == "true", query.get("order") == "clickcount",
                                   query.get("reverse") == "true")
            offset = int(query.get("offset", "0"))
            limit = int(query.get("limit", "100000"))
            page = stations[offset: offset + limit]
            body = json.dumps(page, ensure_ascii=False)
            if srv.opts.truncate and offset > 0:
                self.send_truncated(body)
                return
            self.send_body(200, body)
        elif path == "/json/countries":
            counts = {}
            for s in srv.stations:
                if isinstance(s, dict) and isinstance(s.get("countrycode"), str) and s["countrycode"]:
                    counts[(s["country"], s["countrycode"])] = counts.get((s["country"], s["countrycode"]), 0) + 1
            self.send_body(200, json.dumps([{"name": n, "iso_3166_1": c, "stationcount": k}
                                            for (n, c), k in sorted(counts.items())]))
        elif path == "/json/states":
            counts = {}
            for s in srv.stations:
                if isinstance(s, dict) and isinstance(s.get("state"), str) and s["state"]:
                    counts[(s["state"], s["country"])] = counts.get((s["state"], s["country"]), 0) + 1
            self.send_body(200, json.dumps([{"name": n, "country": c, "stationcount": k}
                                            for (n, c), k in sorted(counts.items())]))
        elif path == "/json/tags":
            counts = {}
            for s in srv.stations:
                if isinstance(s, dict) and isinstance(s.get("tags"), str):
                    for t in filter(None, s["tags"].split(",")):
                        counts[t] = counts.get(t, 0) + 1
            self.send_body(200, json.dumps([{"name": n, "stationcount": k} for n, k in sorted(counts.items())]))
        elif path.startswith("/json/url/"):
            uuid = path[len("/json/url/"):]
            with srv.lock:
                srv.clicks[uuid] = srv.clicks.get(uuid, 0) + 1
            self.send_body(200, json.dumps({"ok": True, "message": "retrieved station url",
                                            "stationuuid": uuid, "name": "", "url": ""}))
        elif path == "/test/clicks":
            with srv.lock:
                self.send_body(200, json.dumps(srv.clicks))
        elif path == "/test/user-agents":
            with srv.lock:
                self.send_body(200, json.dumps(srv.user_agents))
        else:
            self.send_body(404, '{"error": "not found"}')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--stations", type=int, default=300)
    parser.add_argument("--slow", type=int, default=0)
    parser.add_argument("--broken", action="store_true")
    parser.add_argument("--truncate", action="store_true")
    parser.add_argument("--gzip", action="store_true")
    parser.add_argument("--hostile", action="store_true")
    opts = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", opts.port), Handler)
    server.daemon_threads = True
    server.opts = opts
    server.lock = threading.Lock()
    server.clicks = {}
    server.user_agents = []
    server.stations = make_stations(opts.stations)
    if opts.hostile:
        server.stations = hostile_stations() + server.stations
    cache = {}

    def ordered(hidebroken, by_clicks, reverse):
        # The same list for every page of one listing, made once.
        key = (hidebroken, by_clicks, reverse)
        with server.lock:
            if key not in cache:
                stations = list(server.stations)
                if hidebroken:
                    stations = [s for s in stations if not isinstance(s, dict) or s.get("lastcheckok") == 1]
                if by_clicks:
                    stations.sort(key=lambda s: s.get("clickcount", 0) if isinstance(s, dict) and
                                  isinstance(s.get("clickcount", 0), int) else 0, reverse=reverse)
                cache[key] = stations
            return cache[key]

    server.ordered = ordered
    print("radiobrowser_sim listening on http://127.0.0.1:%d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
