#!/usr/bin/python3
"""The page's figures for bench/run (benchlib/page.py), measured inside the
page in Debian's headless Chromium: from opening marbek.html to ready, a
64 KB HEX file from the file input to its status line, and the 64 KB
unpaced send to "ORBA simulator" and through the WebSocket stand-in serial
port to orba-sim, as the page's status line times it. Prints one JSON
object of lists of seconds.

usage: page_probe.py PAGE HEX_FILE ORBA_SIM RUNS"""
import json
import pathlib
import re
import subprocess
import sys
import time

TESTS = pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"
sys.path.insert(0, str(TESTS))
import browser  # noqa: E402
from serial_bridge import SerialBridge  # noqa: E402

# The status line's text is set when a load ends; the observer notes when.
WATCH_STATUS = """
window.__statusAt = 0;
new MutationObserver(() => { window.__statusAt = performance.now(); })
  .observe(document.getElementById('status'), {childList: true, characterData: true, subtree: true});
document.getElementById('file').addEventListener('change', () => { window.__changeAt = performance.now(); },
  {capture: true});
"""


def ready(driver):
    browser.wait_for(lambda: driver.execute_script("return document.body.dataset.ready === '1'"))


def sent_seconds(driver):
    driver.execute_script("document.getElementById('status').textContent = ''")
    driver.find_element("id", "send").click()
    status = browser.wait_for(lambda: re.match(r"Sent 65536 bytes in (\d+) ms",
                                               driver.find_element("id", "status").text), timeout=60,
                              what="the send")
    return int(status.group(1)) / 1000


def main():
    page, hex_file, orba_sim, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    figures = {"ready": [], "load": [], "send_sim": [], "send_websocket": []}
    box = subprocess.Popen([orba_sim], stdout=subprocess.PIPE, text=True)
    bridge = SerialBridge(box.stdout.readline().strip())
    standin = (TESTS / "serial_standin.js").read_text().replace("@PORT@", str(bridge.port))
    chromium = browser.Browser(before_load=standin)
    driver = chromium.driver
    url = pathlib.Path(page).resolve().as_uri()
    try:
        for run in range(runs + 1):  # the first run warms the browser up
            start = time.monotonic()
            driver.get(url)
            ready(driver)
            opened = time.monotonic() - start
            driver.execute_script(WATCH_STATUS)
            driver.find_element("id", "file").send_keys(hex_file)
            browser.wait_for(lambda: driver.execute_script("return window.__statusAt > 0"))
            loaded = driver.execute_script("return (window.__statusAt - window.__changeAt) / 1000")
            send_sim = sent_seconds(driver)
            driver.execute_script("const p = document.getElementById('port'); p.value = '0';"
                                  "p.dispatchEvent(new Event('change'))")
            send_websocket = sent_seconds(driver)
            if run > 0:
                for key, value in zip(figures, (opened, loaded, send_sim, send_websocket)):
                    figures[key].append(value)
    finally:
        chromium.quit()
        bridge.close()
        box.terminate()
        box.wait(10)
        box.stdout.close()
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
