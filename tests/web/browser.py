"""Headless Chromium driven over the DevTools protocol (python3-websockets),
and the page's folder served on 127.0.0.1, for the page's tests and its
benchmark. Chromium is chromium-headless-shell or chromium on PATH, or the
program FWX_CHROMIUM names."""

import asyncio
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websockets


def find_chromium():
    named = os.environ.get("FWX_CHROMIUM")
    if named:
        return named
    for name in ("chromium-headless-shell", "chromium"):
        found = shutil.which(name)
        if found:
            return found
    return None


class StaticServer:
    """A folder over plain HTTP on 127.0.0.1, no special headers: as any
    static web server would serve the page."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, query=""):
        return f"http://127.0.0.1:{self.port}/index.html" + (f"?{query}" if query else "")

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


class PageError(Exception):
    pass


class Browser:
    """One headless Chromium with one page, driven over its DevTools socket."""

    def __init__(self, chromium):
        self.profile = tempfile.mkdtemp(prefix="fwx-chromium-")
        arguments = [
            chromium, "--headless", "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
            f"--user-data-dir={self.profile}", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic",
            "--window-size=1000,900", "about:blank",
        ]
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.loop = asyncio.new_event_loop()
        self.next_id = 0
        self.events = []
        self.socket = self.loop.run_until_complete(self._connect())

    def _port(self):
        active = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if os.path.exists(active):
                with open(active) as f:
                    lines = f.read().split()
                if lines:
                    return int(lines[0])
            if self.process.poll() is not None:
                raise PageError("chromium ended at start")
            time.sleep(0.05)
        raise PageError("chromium gave no DevTools port")

    async def _connect(self):
        port = self._port()
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as answer:
            targets = json.load(answer)
        page = next(t for t in targets if t.get("type") == "page")
        return await websockets.connect(page["webSocketDebuggerUrl"], max_size=None)

    async def _call(self, method, params):
        self.next_id += 1
        number = self.next_id
        await self.socket.send(json.dumps({"id": number, "method": method, "params": params}))
        while True:
            message = json.loads(await self.socket.recv())
            if message.get("id") == number:
                if "error" in message:
                    raise PageError(f"{method}: {message['error']}")
                return message["result"]
            self.events.append(message)

    def call(self, method, timeout=120, **params):
        return self.loop.run_until_complete(asyncio.wait_for(self._call(method, params), timeout))

    def evaluate(self, expression, timeout=120):
        """The value of a JavaScript expression (a promise is awaited)."""
        result = self.call("Runtime.evaluate", timeout=timeout, expression=expression, awaitPromise=True,
                           returnByValue=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise PageError(details.get("exception", {}).get("description") or details.get("text"))
        return result["result"].get("value")

    def open(self, url, timeout=60):
        """Loads `url` and waits until the page says it is ready."""
        self.call("Page.enable")
        self.call("Page.navigate", url=url)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if self.evaluate("document.body && document.body.dataset.ready === '1'"):
                    return
            except PageError:
                pass
            time.sleep(0.02)
        raise PageError(f"the page at {url} did not get ready")

    def type_key(self, character):
        self.call("Input.dispatchKeyEvent", type="keyDown", key=character, text=character)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=character)

    def screenshot(self, path):
        import base64
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.loop.run_until_complete(self.socket.close())
        except Exception:
            pass
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.loop.close()
        shutil.rmtree(self.profile, ignore_errors=True)
