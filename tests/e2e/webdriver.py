"""A minimal W3C WebDriver client over HTTP, enough to drive the app window."""

import json
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class WebDriverError(Exception):
    pass


class Session:
    def __init__(self, base, session_id):
        self.base = base
        self.id = session_id

    def _call(self, method, path, body=None):
        return _request(method, f"{self.base}/session/{self.id}{path}", body)

    def execute(self, script, *args):
        return self._call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self._call("POST", "/execute/async", {"script": script, "args": list(args)})

    def url(self):
        return self._call("GET", "/url")

    def window_rect(self):
        return self._call("GET", "/window/rect")

    def screenshot_png(self):
        import base64

        return base64.b64decode(self._call("GET", "/screenshot"))

    def delete(self):
        try:
            _request("DELETE", f"{self.base}/session/{self.id}")
        except (WebDriverError, OSError):
            pass


def _request(method, url, body=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(url, data=data, method=method)
    request.add_header("Content-Type", "application/json")
    try:
        with urllib.request.urlopen(request, timeout=60) as response:
            answer = json.load(response)
    except urllib.error.HTTPError as failure:
        answer = json.load(failure)
        raise WebDriverError(json.dumps(answer.get("value"))) from None
    return answer.get("value")


class Driver:
    """Runs WebKitWebDriver on a free port for the life of the object. The app it starts gets the
    driver's environment: `env`, or this process's own when None."""

    def __init__(self, executable="WebKitWebDriver", env=None):
        self.port = free_port()
        self.process = subprocess.Popen(
            [executable, f"--port={self.port}"],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            env=env,
        )
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.monotonic() + 60
        while True:
            try:
                _request("GET", f"{self.base}/status")
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def start(self, binary, args):
        capabilities = {
            "capabilities": {
                "alwaysMatch": {
                    "webkitgtk:browserOptions": {"binary": binary, "args": args},
                }
            }
        }
        answer = _request("POST", f"{self.base}/session", capabilities)
        return Session(self.base, answer["sessionId"])

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
