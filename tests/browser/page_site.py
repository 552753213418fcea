"""The pieces of a headless browser run: a loopback server for a site folder
that also takes the page's JSON reports, and one Chromium run in a process
group of its own, stopped with everything it started."""
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time


class Site(http.server.ThreadingHTTPServer):
    """Serves the site folder and collects the page's reports."""

    daemon_threads = True

    def __init__(self, root):
        self.lock = threading.Lock()
        self.reports = []
        self.failed = []      # requests answered with an error status
        self.stop_when = lambda reports: False
        handler = functools.partial(Handler, directory=root)
        super().__init__(("127.0.0.1", 0), handler)

    def reset(self, stop_when):
        with self.lock:
            self.reports = []
            self.failed = []
            self.stop_when = stop_when

    def snapshot(self):
        with self.lock:
            return list(self.reports), list(self.failed)

    def start(self):
        threading.Thread(target=self.serve_forever, daemon=True).start()
        return self.server_address[1]

    def close(self):
        self.shutdown()
        self.server_close()


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript", ".mjs": "text/javascript", ".wasm": "application/wasm",
    }

    def do_POST(self):
        if self.path != "/report":
            self.send_error(404)
            return
        length = int(self.headers.get("Content-Length", "0"))
        try:
            record = json.loads(self.rfile.read(length))
        except ValueError:
            self.send_error(400)
            return
        with self.server.lock:
            self.server.reports.append(record)
            stop = bool(self.server.stop_when(self.server.reports))
        body = json.dumps({"stop": stop}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def end_headers(self):
        # Every run starts from the files on disk.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_request(self, code="-", size="-"):
        if isinstance(code, int) and code >= 400 or str(code)[:1] in ("4", "5"):
            with self.server.lock:
                self.server.failed.append(f"{self.command} {self.path}: {code}")

    def log_message(self, *args):
        pass


class Browser:
    """One headless Chromium run, in a process group of its own."""

    def __init__(self, chromium, url, flags, seconds, log_path):
        self.profile = tempfile.mkdtemp(prefix="folvex-chromium-")
        command = ["timeout", "-k", "5", str(seconds), chromium, "--headless=new", "--disable-gpu",
                   f"--user-data-dir={self.profile}", "--no-first-run", "--no-default-browser-check",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--disable-extensions", "--enable-logging=stderr", "--v=0", *flags, url]
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root; elsewhere it stays on.
            command.insert(command.index("--headless=new"), "--no-sandbox")
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def running(self):
        return self.process.poll() is None

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def console_lines(self):
        with open(self.log_path, "rb") as f:
            return [line.decode(errors="replace").strip() for line in f if b":CONSOLE" in line]


def open_page(site, chromium, url, flags, seconds, log_path, stop_when, done_when, linger=1.0):
    """Opens url in a new browser and waits until done_when(reports) holds or
    the browser ends (at the latest after `seconds`), then `linger` seconds
    more, for anything the page still says (a late error). The server answers
    each report with {"stop": stop_when(reports)}. Returns the reports, the
    failed requests and the browser's console lines."""
    site.reset(stop_when)
    browser = Browser(chromium, url, flags, seconds, log_path)
    try:
        while browser.running():
            if done_when(site.snapshot()[0]):
                time.sleep(linger)
                break
            time.sleep(0.1)
        reports, failed = site.snapshot()
        return reports, failed, browser.console_lines()
    finally:
        browser.close()
