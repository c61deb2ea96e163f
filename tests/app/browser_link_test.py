#!/usr/bin/python3
"""A browser at the other end of a ws-listen:// link: headless Chromium
(through chromedriver and Selenium) opens a page whose script connects a
WebSocket to the program, asking for the tty subprotocol, answers the status
probe as a Minitel does, and keeps every character of the text frames it
gets. The program must find the terminal at once and the browser must get
the probe, the opening sequence, the page of the .VDT file and the closing
sequence, each code one character.
"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

PAGE = """<!doctype html><meta charset="utf-8"><title>Minitel</title>
<script>
window.received = ""; window.linkClosed = false; window.protocol = null; window.replied = false;
function connect(url) {
  const socket = new WebSocket(url, ["tty"]);
  socket.onopen = () => { window.protocol = socket.protocol; };
  socket.onmessage = (event) => {
    window.received += event.data;
    if (!window.replied && window.received.includes("\\x1b\\x39\\x70")) {
      window.replied = true;
      socket.send("\\x1b\\x3a\\x71\\x44");  // the status answer of a Minitel
    }
  };
  socket.onclose = (event) => { window.linkClosed = true; window.code = event.code; };
}
</script>"""

PROBE = b"\x00\x00\x00\x00\x1b\x39\x70\x00\x00\x00\x00"
OPENING = b"\x1b\x39\x7f\x11"
CLOSING = b"\x1b\x39\x7f"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--miralux", required=True)
    parser.add_argument("--sample", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="miralux-browser-link-")
    try:
        shutil.copy(args.sample, os.path.join(work, "coffee.pcx"))
        with open(os.path.join(work, "page.html"), "w") as page:
            page.write(PAGE)
        port = free_port()
        env = dict(os.environ, MIRALUX_COM1="ws-listen://127.0.0.1:%d" % port, MIRALUX_LISTEN_SECONDS="30")
        program = subprocess.Popen([args.miralux, "coffee", "/C=1,9600"], cwd=work, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        line = program.stderr.readline().decode()
        if "listening on ws-listen://127.0.0.1:%d" % port not in line:
            program.kill()
            fail("the program did not listen: " + repr(line))
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--user-data-dir=" + os.path.join(work, "profile")]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        try:
            browser.get("file://" + os.path.join(work, "page.html"))
            browser.execute_script("connect(arguments[0])", "ws://127.0.0.1:%d/minitel" % port)
            deadline = time.monotonic() + 60
            while not browser.execute_script("return window.linkClosed") and time.monotonic() < deadline:
                time.sleep(0.1)
            received = browser.execute_script("return window.received")
            protocol = browser.execute_script("return window.protocol")
            code = browser.execute_script("return window.code")
        finally:
            browser.quit()
        out, err = program.communicate(timeout=30)
        if program.returncode != 0:
            fail("the program ended with %d: %r %r" % (program.returncode, out, err))
        if b"NON DETECTE" in out:
            fail("the browser's answer to the probe was not heard: %r" % out)
        if protocol != "tty":
            fail("the tty subprotocol was not taken: %r" % protocol)
        if code != 1000:
            fail("the link did not end with a normal close: %r" % code)
        if any(ord(c) > 0x7F for c in received):
            fail("a code above 0x7F went in a text frame")
        with open(os.path.join(work, "COFFEE.VDT"), "rb") as vdt:
            expected = PROBE + OPENING + vdt.read() + CLOSING
        got = received.encode("latin-1")
        if got != expected:
            fail("the browser got %d bytes, %d expected; first difference at %d" % (
                len(got), len(expected), next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                                              min(len(got), len(expected)))))
        print("ok: %d codes in text frames, subprotocol tty" % len(got))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
