"""Headless Debian Chromium under Selenium for the page's tests: started by
the test itself, every wait bounded, ended by its process id."""
import os
import shutil
import signal
import sys
import time
import unittest

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
except ImportError:  # missing() says so, and the test skips
    webdriver = None

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def missing():
    """What the machine lacks to run the page's tests, or None."""
    if webdriver is None:
        return "python3-selenium is not installed (scripts/setup --tests)"
    for path in (CHROMIUM, CHROMEDRIVER):
        if not shutil.which(path):
            return f"{path} is not installed (scripts/setup --tests)"
    return None


def skip(reason):
    """The test's exit status when the machine lacks something: 77, skipped,
    unless MARBEK_PAGE_REQUIRED=1 (CI, which installs everything): then a
    failure, so that the page's tests cannot quietly stop running."""
    if os.environ.get("MARBEK_PAGE_REQUIRED") == "1":
        print("FAIL (MARBEK_PAGE_REQUIRED=1): " + reason)
        return 1
    print("SKIP: " + reason)
    return 77


def page_missing(page):
    """Why the page's tests cannot run, or None: the page unbuilt, or what
    missing() names."""
    return "marbek.html was not built (emscripten is not installed)" if not page else missing()


def run_tests():
    """Runs the script's test cases; 0 when all passed, else 1."""
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    return 0 if result.wasSuccessful() else 1


class Browser:
    def __init__(self, before_load=None):
        options = Options()
        options.add_argument("--headless=new")
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses its sandbox to root
        options.add_argument("--window-size=1280,900")
        options.binary_location = CHROMIUM
        self.service = Service(CHROMEDRIVER)
        self.driver = webdriver.Chrome(service=self.service, options=options)
        self.driver.set_page_load_timeout(30)
        self.driver.set_script_timeout(30)
        # The stand-in serial port and the test's reads of blob: links need
        # what the page's own policy forbids it.
        self.driver.execute_cdp_cmd("Page.setBypassCSP", {"enabled": True})
        if before_load:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                        {"source": before_load})

    def quit(self):
        pid = self.service.process.pid if self.service.process else None
        try:
            self.driver.quit()
        finally:
            if pid:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass


def wait_for(condition, timeout=20.0, what="the page"):
    """Polls condition until it gives something true, at most timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {timeout} s for {what}")
        time.sleep(0.05)


class PageControls:
    """What a test of the page does with its controls; the test case sets
    self.driver."""

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def el(self, element_id):
        return self.driver.find_element("id", element_id)

    def status(self):
        return self.el("status").text

    def idle(self):
        return self.el("send").text == "Send ORBA" and not self.el("test").get_attribute("disabled")

    def click_and_wait(self, button, timeout=60):
        """Clicks a dialogue's button; returns when the dialogue has said how it ended."""
        self.js("document.getElementById('status').textContent = ''")
        self.el(button).click()
        wait_for(lambda: self.idle() and self.status(), timeout=timeout, what=f"{button} to end")
