#!/usr/bin/env python3
"""The browser build played in a real browser: Debian's chromium, headless,
driven over its DevTools protocol through a pipe (no debugging port).

    tests/web/browser_test.py [--shots DIR] [--size 412x915]

Serves build-web/ on loopback with scripts/serve-web, opens the page at a
phone's size with touch, and: waits for the start screen, accepts the
policy, starts, holds the movement stick, opens and closes the inventory,
leaves a message on the planet through its panel paths (the local store,
store.db in the data folder), saves (Z), reloads the page, finds the same
save and the message in the browser's storage and starts again from it,
the store answering again and the message read back from it. Then, set to
a velmora-store on loopback (build/'s), it leaves a message there, sees it
in the server's database and reads it back after a reload. Screenshots go
to DIR (default build-web/shots). Every process is ours and is stopped by
its id.
"""
import argparse
import base64
import hashlib
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Failure(Exception):
    pass


class Browser:
    """One page of a headless chromium, spoken to over --remote-debugging-pipe."""

    def __init__(self, profile):
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        exe = shutil.which("chromium") or "/usr/bin/chromium"
        self.log = open(os.path.join(profile, "chromium.log"), "wb")
        self.proc = subprocess.Popen(
            [exe, "--headless=new", "--remote-debugging-pipe", f"--user-data-dir={profile}",
             "--no-first-run", "--no-default-browser-check", "--disable-extensions",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
             "--ignore-gpu-blocklist", "--autoplay-policy=no-user-gesture-required", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, pass_fds=(3, 4),
            preexec_fn=wire, start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buf = b""
        self._next_id = 0
        self.events = []
        self.console = []
        self.session = None

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        self.log.close()

    def _read_message(self, deadline):
        import select
        while b"\0" not in self._buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("the browser did not answer in time")
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if ready:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    raise Failure("the browser closed its pipe")
                self._buf += chunk
        msg, self._buf = self._buf.split(b"\0", 1)
        return json.loads(msg)

    def _note(self, msg):
        if msg.get("method") == "Runtime.consoleAPICalled":
            args = msg["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif msg.get("method") == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(msg["params"]["exceptionDetails"])[:2000])
        self.events.append(msg)

    def send(self, method, params=None, session=True, timeout=30):
        self._next_id += 1
        msg = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            msg["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise Failure(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self._note(reply)

    def pump(self, seconds):
        """Lets the page run, collecting its events."""
        deadline = time.monotonic() + seconds
        try:
            while True:
                self._note(self._read_message(deadline))
        except Failure as e:
            if "in time" not in str(e):
                raise

    def open_page(self, width, height, scale):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": True})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.send("Emulation.setLocaleOverride", {"locale": "en-US"})
        # Keys go to the focused page; a headless one has focus only when told.
        self.send("Emulation.setFocusEmulationEnabled", {"enabled": True})
        self.send("Page.bringToFront")

    def evaluate(self, expression):
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in r:
            raise Failure(f"page: {expression}: {r['exceptionDetails'].get('text')}")
        return r["result"].get("value")

    def wait_for(self, what, expression, timeout=120):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                value = self.evaluate(expression)
            except Failure as e:
                # A page being replaced drops the question; ask the new one.
                if "navigated or closed" not in str(e):
                    raise
                value = None
            if value:
                return value
            self.pump(0.25)
        raise Failure(f"timed out waiting for {what}\n  page said:\n    " + "\n    ".join(self.console[-30:]))

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def touch(self, kind, points):
        self.send("Input.dispatchTouchEvent",
                  {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in points]})

    def type_text(self, text):
        """Characters as a keyboard types them (keydown with its text, keyup)."""
        for ch in text:
            self.send("Input.dispatchKeyEvent", {"type": "keyDown", "key": ch, "text": ch,
                                                 "unmodifiedText": ch})
            self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": ch})

    def key(self, code, text, kind):
        self.send("Input.dispatchKeyEvent", {"type": kind, "code": code, "key": text,
                                             "windowsVirtualKeyCode": ord(text.upper()),
                                             "nativeVirtualKeyCode": ord(text.upper())})


GAME_READY = "typeof Module !== 'undefined' && Module.calledRun === true"


def box_js(path):
    return f"({GAME_READY}) && Module.ccall('velmora_button_box', 'string', ['string'], [{json.dumps(path)}])"


def tap_button(b, path, timeout=120):
    box = b.wait_for(f"the button {path}", box_js(path), timeout)
    x, y, w, h = (float(v) for v in box.split())
    # The finger stays down, then up, for a few frames each: the UI sees a
    # press and a release within one frame as no click at all.
    b.touch("touchStart", [(1, (x + w / 2, y + h / 2))])
    wait_frames(b, 3)
    b.touch("touchEnd", [])
    wait_frames(b, 3)


def wait_frames(b, n, timeout=30):
    start = frame_stats(b)[0]
    b.wait_for(f"{n} frames", f"+Module.ccall('velmora_frame_stats', 'string', [], []).split(' ')[0] >= {start + n}",
               timeout)


def save_digest(b):
    return b.evaluate("""(function () {
        try { var d = FS.readFile('/persistent/Velmora/save.sav'); } catch (e) { return ''; }
        var h = 0; for (var i = 0; i < d.length; i++) h = (h * 31 + d[i]) >>> 0;
        return d.length + ':' + h; })()""")


MESSAGE = "Left in a browser, kept over a reload"


def store_holds(b, text):
    """Whether the local store's files in the browser's data folder hold `text`."""
    return b.evaluate("""(function (text) {
        var found = false;
        ['store.db', 'store.db-wal'].forEach(function (name) {
            try { var d = FS.readFile('/persistent/Velmora/' + name); } catch (e) { return; }
            var s = ''; for (var i = 0; i < d.length; i++) s += String.fromCharCode(d[i]);
            if (s.indexOf(text) >= 0) found = true;
        });
        return found; })(%s)""" % json.dumps(text))


def wait_console(b, what, text, since=0, timeout=60):
    """Waits for a line holding `text` among the page's lines from `since` on."""
    deadline = time.monotonic() + timeout
    while not any(text in line for line in b.console[since:]):
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}\n  page said:\n    " + "\n    ".join(b.console[-30:]))
        b.pump(0.25)


def write_message(b, text, shot):
    """Writes a message on the planet through the panel paths."""
    # A tap on a frame that the game spends building can go unseen: again
    # until the writing window shows.
    for _ in range(5):
        tap_button(b, "game/player_controls/control_panel/game/message")
        try:
            b.wait_for("the writing window", box_js("game/messages/send_message/window/input"), 20)
            break
        except Failure:
            pass
    tap_button(b, "game/messages/send_message/window/input")
    b.type_text(text)
    b.pump(0.5)
    b.screenshot(shot)
    tap_button(b, "game/messages/send_message/window/send")


def leave_message(b, shots):
    """A message on the local store: its write goes out to the browser's
    storage at once."""
    wait_console(b, "the local store", "store: dependency status: ready")
    syncs = b.evaluate("Module.velmoraSyncs")
    write_message(b, MESSAGE, os.path.join(shots, "message.png"))
    b.wait_for("the message in the store's storage", f"Module.velmoraSyncs > {syncs}", 60)
    if not store_holds(b, MESSAGE):
        raise Failure("the message did not reach store.db in the browser's storage\n    "
                      + "\n    ".join(b.console[-20:]))
    b.pump(1)
    b.screenshot(os.path.join(shots, "message_left.png"))


SHARED = "Shared from a browser through the server"


def server_messages(db):
    con = sqlite3.connect(db)
    try:
        return [row[0] for row in con.execute("SELECT body FROM store_nodes WHERE kind = 2")]
    finally:
        con.close()


def load_page(b, method, params):
    """Navigates or reloads, then waits for the new page's game (the old
    page's would answer until it is gone)."""
    b.evaluate("window.velmoraOldPage = true")
    b.send(method, params)
    b.wait_for("the new page", f"window.velmoraOldPage === undefined && {GAME_READY}", 120)


def start_saved_game(b, since):
    tap_button(b, "start/start_game")
    b.wait_for("the saved game's HUD", box_js("game/panel/inventory"), 240)
    wait_console(b, "the store", "store: dependency status: ready", since)
    # The splash fades out over the first frames, taking their taps.
    b.pump(3)


def share_through_server(b, url, shots, report):
    """The page set to a velmora-store on loopback (as an embedding page
    would, through window.velmoraArguments): a message written there lands
    in the server's database, and after a reload it is read back from it."""
    exe = os.path.join(ROOT, "build", "tools", "store-server", "velmora-store")
    if not os.access(exe, os.X_OK):
        raise Failure(f"no {exe}: build the native tree first (scripts/build)")
    folder = tempfile.mkdtemp(prefix="velmora-web-store-")
    db = os.path.join(folder, "store.db")
    server = subprocess.Popen([exe, "--listen", "127.0.0.1:0", "--sqlite", db], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        line = server.stdout.readline().strip()
        if not line.startswith("listening on "):
            raise Failure(f"velmora-store did not start: {line!r}")
        store_url = "http://" + line.split()[-1]
        b.send("Page.addScriptToEvaluateOnNewDocument",
               {"source": f"window.velmoraArguments = ['--store', {json.dumps(store_url)}];"})
        since = len(b.console)
        load_page(b, "Page.navigate", {"url": url})
        start_saved_game(b, since)
        wait_console(b, "the server set", "store: sharing through " + store_url, since)
        write_message(b, SHARED, os.path.join(shots, "shared.png"))
        deadline = time.monotonic() + 60
        while not any(SHARED in body for body in server_messages(db)):
            if time.monotonic() > deadline:
                raise Failure("the message never reached the server\n    " + "\n    ".join(b.console[-20:]))
            b.pump(0.5)
        since = len(b.console)
        load_page(b, "Page.reload", {"ignoreCache": True})
        start_saved_game(b, since)
        b.wait_for("the message read back from the server", box_js("game/messages/message/window/close"), 60)
        b.pump(1)
        b.screenshot(os.path.join(shots, "shared_reloaded.png"))
        report["server_messages"] = len(server_messages(db))
    finally:
        server.terminate()
        try:
            server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)


def frame_stats(b):
    frames, work, worst = b.evaluate("Module.ccall('velmora_frame_stats', 'string', [], [])").split()
    return int(frames), float(work), float(worst), time.monotonic()


def run(b, url, width, height, shots, report):
    b.send("Page.navigate", {"url": url})
    b.wait_for("the start screen", box_js("start/privacy/accept"), 120)
    b.pump(1)
    b.screenshot(os.path.join(shots, "start.png"))
    tap_button(b, "start/privacy/accept")
    tap_button(b, "start/start_game")
    b.wait_for("the game's HUD", box_js("game/panel/inventory"), 240)
    b.pump(3)
    b.screenshot(os.path.join(shots, "planet.png"))

    # The frame time on the planet, over a few seconds of play.
    f0 = frame_stats(b)
    b.pump(4)
    f1 = frame_stats(b)
    frames = f1[0] - f0[0]
    if frames <= 0:
        raise Failure("the game drew no frames on the planet")
    report["frame_interval_ms"] = round(1000 * (f1[3] - f0[3]) / frames, 1)
    report["frame_work_ms"] = round((f1[1] - f0[1]) / frames, 1)
    report["frames_per_second"] = round(frames / (f1[3] - f0[3]), 1)

    # The movement stick goes down wherever a finger lands on the left.
    sx, sy = width * 0.22, height * 0.78
    b.touch("touchStart", [(1, (sx, sy))])
    for step in range(1, 6):
        b.pump(0.1)
        b.touch("touchMove", [(1, (sx + step, sy - 10 * step))])
    b.pump(1.5)
    b.screenshot(os.path.join(shots, "stick.png"))
    b.pump(0.5)
    b.touch("touchEnd", [])
    b.pump(0.5)

    tap_button(b, "game/panel/inventory")
    b.wait_for("the inventory", box_js("inventory/close"))
    b.pump(0.5)
    b.screenshot(os.path.join(shots, "inventory.png"))
    tap_button(b, "inventory/close")
    b.pump(0.5)

    leave_message(b, shots)

    # Save with the keyboard's Z. Saves keep a few seconds of game time
    # apart, and game time runs slowly at a software renderer's frame rate,
    # so Z is pressed again until a save reaches the storage.
    syncs = b.evaluate("Module.velmoraSyncs")
    deadline = time.monotonic() + 120
    while not b.evaluate(f"Module.velmoraSyncs > {syncs}"):
        if time.monotonic() > deadline:
            raise Failure("no save reached the browser's storage\n    " + "\n    ".join(b.console[-20:]))
        b.key("KeyZ", "z", "keyDown")
        wait_frames(b, 2)
        b.key("KeyZ", "z", "keyUp")
        wait_frames(b, 3)
    saved = save_digest(b)
    if not saved:
        raise Failure("saving left no save.sav in the data folder")

    lines_before_reload = len(b.console)
    load_page(b, "Page.reload", {"ignoreCache": True})
    found = save_digest(b)
    if found != saved:
        raise Failure(f"after the reload the save is {found or 'missing'}, not {saved}")
    if not store_holds(b, MESSAGE):
        raise Failure("after the reload the local store no longer holds the message")
    # The policy stays accepted; Start continues the saved game.
    tap_button(b, "start/start_game")
    b.wait_for("the saved game's HUD", box_js("game/panel/inventory"), 240)
    b.pump(2)
    if b.evaluate(box_js("game/save_damaged/ok")):
        raise Failure("the saved game was reported unreadable after the reload")
    # The store opens its file again and answers (the message's author's
    # secret checked against its stored hash).
    wait_console(b, "the local store after the reload", "store: dependency status: ready", lines_before_reload)
    # The message stands where it was left, beside the player, read back
    # from the store (the save holds no messages): its text pops up.
    b.wait_for("the message read back from the store", box_js("game/messages/message/window/close"), 60)
    b.pump(1)
    b.screenshot(os.path.join(shots, "reloaded.png"))
    report["save"] = saved


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--shots", default=os.path.join(ROOT, "build-web", "shots"))
    ap.add_argument("--size", default="412x915")
    ap.add_argument("--scale", type=float, default=2.0, help="device pixel ratio")
    args = ap.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    os.makedirs(args.shots, exist_ok=True)
    for old in ("start", "planet", "stick", "inventory", "message", "message_left", "reloaded", "shared",
                "shared_reloaded", "failure"):
        if os.path.exists(os.path.join(args.shots, old + ".png")):
            os.remove(os.path.join(args.shots, old + ".png"))

    server = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "scripts", "serve-web"), "--no-build", "--port", "0"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
        env={**os.environ, "VELMORA_SERVE_QUIET": "1"}, start_new_session=True)
    profile = tempfile.mkdtemp(prefix="velmora-chromium-")
    browser = None
    report = {}
    ok = False
    try:
        line = server.stdout.readline().strip()
        if not line.startswith("serving "):
            raise Failure(f"serve-web did not start: {line!r}")
        url = line.split()[1]
        browser = Browser(profile)
        browser.open_page(width, height, args.scale)
        run(browser, url, width, height, args.shots, report)
        share_through_server(browser, url, args.shots, report)
        ok = True
    except Failure as e:
        print(f"browser test: FAILED: {e}", file=sys.stderr)
        if browser:
            try:
                browser.screenshot(os.path.join(args.shots, "failure.png"))
            except Exception:
                pass
    finally:
        if browser:
            browser.close()
        server.terminate()
        try:
            server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        shutil.rmtree(profile, ignore_errors=True)
    size = sum(os.path.getsize(os.path.join(ROOT, "build-web", f))
               for f in ("index.html", "velmora.js", "velmora.wasm", "velmora.data"))
    report["download_bytes"] = size
    print("browser test: " + json.dumps(report))
    print(f"browser test: screenshots in {args.shots}")
    print("1 passed, 0 failed" if ok else "0 passed, 1 failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
