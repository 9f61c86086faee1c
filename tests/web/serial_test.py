#!/usr/bin/python3
"""The page's Web Serial path: a test stand-in for navigator.serial
(serial_standin.js) whose port carries the bytes over a WebSocket on
127.0.0.1 to orba-sim on a pseudo-terminal. A 64 KB send with verify lands
byte-exact in orba-sim's SRAM, so does an image with a checksum written
into it (the whole ROM, 0xFF gaps and all), the reset pulse reaches the far
end as DTR changes, and a connection that drops mid-send fails the send with the words
of an unplugged adapter. A real adapter in a real browser is not tested here.

usage: serial_test.py PAGE ORBA_SIM   (exit 77: skipped, something missing)
"""
import pathlib
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import browser  # noqa: E402

PAGE = ORBA_SIM = None
PATTERN = b"EPROM!"
# orba-sim's options for a test: the stop needs a send that takes its time
# (the line speed emulated: 64 KB in about 13 s).
BOX_OPTIONS = {"test_stop_mid_send_then_test_works_first_time": ["--pace"]}


class SerialPathTest(browser.PageControls, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from serial_bridge import SerialBridge
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="marbek-serial-"))
        subprocess.run(["srec_cat", "-generate", "0", "0x10000", "-repeat-string", "EPROM!", "-o",
                        str(cls.folder / "big.hex"), "-intel"], check=True, timeout=30)
        # A PC option ROM's signature, 0x55 0xAA: the byte sum of the ROM must be 0.
        subprocess.run(["srec_cat", "-generate", "0", "2", "-repeat-data", "0x55", "0xAA", "-o",
                        str(cls.folder / "optrom.hex"), "-intel"], check=True, timeout=30)
        cls.bridge = SerialBridge(device=None)
        standin = (pathlib.Path(__file__).parent / "serial_standin.js").read_text()
        cls.browser = browser.Browser(before_load=standin.replace("@PORT@", str(cls.bridge.port)))
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.bridge.close()

    def setUp(self):
        self.sram = self.folder / f"{self.id().rsplit('.', 1)[-1]}.sram"
        name = self.id().rsplit(".", 1)[-1]
        self.box = subprocess.Popen([ORBA_SIM, "--sram-out", str(self.sram), *BOX_OPTIONS.get(name, [])],
                                    stdout=subprocess.PIPE, text=True)
        self.bridge.device = self.box.stdout.readline().strip()
        self.bridge.drop_after = None
        self.bridge.received = 0
        self.bridge.dtr_changes.clear()
        self.driver.get(pathlib.Path(PAGE).resolve().as_uri())
        # Each test starts from the first visit's options, whatever the one before stored.
        self.js("localStorage.clear()")
        self.driver.refresh()
        browser.wait_for(lambda: self.js("return document.body.dataset.ready === '1'"))
        self.assertTrue(self.el("no-serial").get_attribute("hidden"))
        self.js("const p = document.getElementById('port'); p.value = '0';"
                "p.dispatchEvent(new Event('change'))")

    def tearDown(self):
        self.end_box()

    def end_box(self):
        if self.box.poll() is None:
            self.box.send_signal(signal.SIGTERM)
            self.box.wait(10)
        self.box.stdout.close()

    def test_send_and_verify_land_in_the_box_sram(self):
        self.el("file").send_keys(str(self.folder / "big.hex"))
        browser.wait_for(self.status, what="the file to load")
        self.el("verify").click()
        self.click_and_wait("send")
        self.assertRegex(self.status(), r"^Sent 65536 bytes in \d+ ms, CRC16 0x[0-9A-F]{4}$")
        memo = self.js("return document.getElementById('memo').textContent").splitlines()
        self.assertIn("Verfiy Data ok", memo)
        self.assertEqual(self.js("return window.__serialOptions"),
                         {"baudRate": 115200, "dataBits": 8, "stopBits": 2, "parity": "none",
                          "flowControl": "none"})
        self.click_and_wait("test")
        self.assertEqual(self.status(), "Connection test ok")
        self.end_box()
        image = (PATTERN * (0x10000 // len(PATTERN) + 1))[:0x10000]
        self.assertEqual(self.sram.read_bytes()[:0x10000], image)

    def test_checksum_image_lands_whole_in_the_box_sram(self):
        image = (PATTERN * (0x10000 // len(PATTERN) + 1))[:0x10000]
        # First a 64 KB image: the checksum's send must overwrite its bytes
        # in the ROM's gaps, which the box would keep otherwise.
        self.el("file").send_keys(str(self.folder / "big.hex"))
        browser.wait_for(self.status, what="the file to load")
        self.click_and_wait("send")
        self.assertTrue(self.status().startswith("Sent 65536 bytes"), self.status())
        self.js("const e = document.getElementById('eprom');"
                "e.value = [...e.options].find(o => o.text === '2764').value;"
                "e.dispatchEvent(new Event('change'))")
        self.el("checksum").send_keys("neg8@0x1FFF\t")
        self.js("document.getElementById('status').textContent = ''")
        self.el("file").send_keys(str(self.folder / "optrom.hex"))
        browser.wait_for(self.status, what="the file to load")
        memo = self.js("return document.getElementById('memo').textContent").splitlines()
        self.assertIn("Checksum neg8 0xFE written at 0x1FFF (over 0x0000-0x1FFE)", memo)
        self.el("verify").click()
        self.click_and_wait("send")
        self.assertRegex(self.status(), r"^Sent 8192 bytes in \d+ ms, CRC16 0x[0-9A-F]{4}$")
        self.end_box()
        sram = self.sram.read_bytes()
        rom = sram[:0x2000]
        self.assertEqual(sum(rom) & 0xFF, 0, "the ROM sums to 0")
        self.assertEqual(rom, bytes([0x55, 0xAA]) + b"\xff" * (0x2000 - 3) + bytes([0xFE]))
        self.assertEqual(sram[0x2000:0x10000], image[0x2000:], "the box keeps the rest")

    def test_reset_pulse_reaches_the_far_end_as_dtr_changes(self):
        self.click_and_wait("reset")
        self.assertEqual(self.status(), "Box reset")
        changes = self.bridge.dtr_changes
        self.assertEqual([active for _, active in changes], [False, True])
        self.assertGreaterEqual(changes[1][0] - changes[0][0], 0.04)

    def test_stop_mid_send_then_test_works_first_time(self):
        self.el("file").send_keys(str(self.folder / "big.hex"))
        browser.wait_for(self.status, what="the file to load")
        self.js("document.getElementById('status').textContent = ''")
        self.el("send").click()
        browser.wait_for(lambda: int(self.el("progress").get_attribute("value")) >= 2, timeout=30,
                         what="the send to be under way")
        self.el("send").click()
        browser.wait_for(lambda: self.idle() and self.status(), what="the send to stop")
        self.assertEqual(self.status(), "Send cancelled")
        self.click_and_wait("test")
        self.assertEqual(self.status(), "Connection test ok")

    def test_dropped_connection_fails_the_send_as_an_unplugged_adapter(self):
        self.el("file").send_keys(str(self.folder / "big.hex"))
        browser.wait_for(self.status, what="the file to load")
        self.bridge.drop_after = 20000
        self.click_and_wait("send")
        self.assertIn("Web Serial port: the device is no longer there", self.status())
        self.assertIn("failed", self.el("status").get_attribute("class"))
        self.assertTrue(self.idle())


def main():
    global PAGE, ORBA_SIM
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    PAGE, ORBA_SIM = sys.argv[1], sys.argv[2]
    if reason := browser.page_missing(PAGE):
        return browser.skip(reason)
    try:
        import websockets  # noqa: F401
    except ImportError:
        return browser.skip("python3-websockets is not installed (scripts/setup --tests)")
    return browser.run_tests()


if __name__ == "__main__":
    sys.exit(main())
