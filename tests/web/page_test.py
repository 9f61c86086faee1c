#!/usr/bin/python3
"""marbek.html in headless Chromium: files opened through the file input
show the lines, dump and CRC that marbek-cli prints for them; sends, tests,
resets and half switches against "ORBA simulator", the box compiled into the
page, end as `marbek-cli ... --simulator` does; the options stay per entry in
the browser's storage; the transfer log is offered as a download; the map,
the settings file, Send on change and the keyboard; the "Checksum" field
written into the image as `marbek-cli --checksum` writes it, kept per image
and in the settings file; the page served from 127.0.0.1 in a browser
without Web Serial, fetching nothing.

usage: page_test.py PAGE MARBEK_CLI   (exit 77: skipped, something missing)
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import browser  # noqa: E402

PAGE = CLI = None
# The browser's file picker cannot be driven headless: a stand-in hands out
# the File the test put in window.__pickedFile, and a new one once the test
# "writes" the file again.
PICKER_STANDIN = """
window.showOpenFilePicker = async () => [{
  kind: "file", get name() { return window.__pickedFile.name; },
  getFile: async () => window.__pickedFile,
}];
"""
# Lines that carry the time they were made: they differ between any two runs.
TIMED = re.compile(r"^(Date emulation: |ORBA Download Time: )")


def untimed(lines):
    return [line for line in lines if not TIMED.match(line)]


def crc16_arc(data):
    """The box's CRC-16 (CRC-16/ARC) of data."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def hex_file(address, data):
    """An Intel HEX file of one data record and the end record."""
    record = bytes([len(data), address >> 8, address & 0xFF, 0]) + bytes(data)
    return f":{record.hex().upper()}{-sum(record) & 0xFF:02X}\n:00000001FF\n"


def run_cli(folder, *args):
    return subprocess.run([CLI, *args], cwd=folder, capture_output=True, text=True, timeout=60)


class PageTest(browser.PageControls, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="marbek-page-"))
        def make(name, form, *generate):
            subprocess.run(["srec_cat", "-generate", *generate, "-o", str(cls.folder / name), form],
                           check=True, timeout=30)
        make("rom.hex", "-intel", "0x0000", "0x1000", "-repeat-string", "MARBEK")
        make("rom.s19", "-motorola", "0x0100", "0x0300", "-constant", "0x5A")
        make("big.hex", "-intel", "0x0000", "0x10000", "-repeat-string", "EPROM!")
        (cls.folder / "rom.bin").write_bytes(bytes(range(256)) * 4)
        # A PC option ROM's signature, 0x55 0xAA: the byte sum of the ROM must be 0.
        make("optrom.hex", "-intel", "0x0000", "0x0002", "-repeat-data", "0x55", "0xAA")
        (cls.folder / "bad.hex").write_text(":10000000C30001000000000000000000000000FF\n"
                                            ":00000001FF\n")
        cls.browser = browser.Browser(before_load=PICKER_STANDIN)
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def setUp(self):
        self.driver.get(pathlib.Path(PAGE).resolve().as_uri())
        self.driver.execute_script("localStorage.clear()")
        self.fresh_page()

    def fresh_page(self):
        """The page opened again: a new simulated box, the stored options kept."""
        self.driver.refresh()
        browser.wait_for(lambda: self.js("return document.body.dataset.ready === '1'"),
                         what="the page to be ready")

    # --- helpers ---------------------------------------------------------

    def memo(self):
        return self.js("return document.getElementById('memo').textContent").splitlines()

    def open_file(self, name):
        self.js("document.getElementById('memo').textContent = 'opening'")
        self.el("file").send_keys(str(self.folder / name))
        browser.wait_for(lambda: self.memo()[:1] != ["opening"] and self.status(),
                         what=f"{name} to load")

    def choose_entry(self, entry):
        self.driver.find_element("css selector", f"input[name=entry][value='{entry}']").click()

    def choose_eprom(self, name):
        self.js("const e = document.getElementById('eprom');"
                "e.value = [...e.options].find(o => o.text === arguments[0]).value;"
                "e.dispatchEvent(new Event('change'))", name)

    def type_into(self, field, text):
        self.el(field).clear()
        self.el(field).send_keys(text + "\t")

    def dump_row(self, address):
        """The dump's row that holds address, as marbek-cli load --dump prints it."""
        self.type_into("go-to", hex(address) + "\n")
        wanted = f"{address & ~0xF:05X}"
        cells = browser.wait_for(lambda: self.js(
            "const r = [...document.querySelectorAll('#dump-rows .row')]"
            ".find(r => r.firstChild.textContent === arguments[0]);"
            "return r && [...r.children].map(c => c.textContent)", wanted),
            what=f"the dump row {wanted}")
        a, low, sep, high, chars = cells
        return f"{a}  {low}{sep} {high} {chars}"

    # --- opening files ---------------------------------------------------

    def test_open_shows_the_lines_crc_and_dump_of_the_command_line(self):
        for name in ["rom.hex", "rom.s19", "rom.bin", "bad.hex"]:
            with self.subTest(file=name):
                self.open_file(name)
                cli = run_cli(self.folder, "load", name, "--dump")
                lines = cli.stdout.splitlines()
                memo = self.memo()
                self.assertEqual(memo, lines[:len(memo)])
                dump = self.js("return [...document.querySelectorAll('#dump-rows .row')]"
                               ".slice(0, 2).map(r => [...r.children].map(c => c.textContent))")
                shown = [f"{a}  {low}{sep} {high} {chars}" for a, low, sep, high, chars in dump]
                self.assertEqual(shown, lines[len(memo):len(memo) + 2])
                crc = next(line for line in memo if line.startswith("CRC16: 0x"))
                if cli.returncode == 0:
                    self.assertIn("CRC16 " + crc.split()[1], self.status())
                else:
                    # The command line's last line: "marbek-cli: bad.hex: ...".
                    self.assertIn(self.status(), cli.stderr)
                    self.assertIn("failed", self.el("status").get_attribute("class"))

    def test_base_address_that_is_no_address_is_refused(self):
        self.el("base").send_keys("E000")
        self.open_file("rom.hex")
        self.assertEqual(self.status(),
                         "Base address 'E000' is not an address (57344, 0xE000 or $E000)")

    def test_dump_scrolls_to_the_last_row(self):
        self.open_file("big.hex")
        self.js("const s = document.getElementById('dump-scroll'); s.scrollTop = s.scrollHeight")
        last = lambda: self.js(  # noqa: E731
            "const r = [...document.querySelectorAll('#dump-rows .row')];"
            "return r.length && r[r.length - 1].firstChild.textContent")
        browser.wait_for(lambda: last() == "0FFF0", what="the last row, 0FFF0")
        self.assertLess(self.js("return document.querySelectorAll('#dump-rows .row').length"), 100)

    def test_map_shows_the_send_span_checksums_and_goes_to_an_address(self):
        self.open_file("rom.hex")
        cli = run_cli(self.folder, "info", "rom.hex").stdout
        crc16, crc32 = re.search(r"^Send span .*: CRC16 (0x\w+)  CRC32 (0x\w+)", cli, re.M).groups()
        self.assertIn(f"CRC-16 {crc16}", self.el("sums").text)
        self.assertIn(f"CRC-32 {crc32}", self.el("sums").text)
        # The first 4 KB are data, the rest 0xFF fill: the strip's first
        # pixel is data blue, its last the fill's grey.
        colour = "const c = document.getElementById('map'), d = c.getContext('2d');" \
                 "return [...d.getImageData(arguments[0], 2, 1, 1).data].slice(0, 3)"
        self.assertEqual(self.js(colour, 1), [0x1D, 0x70, 0xB8])
        self.assertEqual(self.js(colour, 1020), [0xE8, 0xE8, 0xE8])
        first_row = lambda: self.js(  # noqa: E731
            "const s = document.getElementById('dump-scroll');"
            "return [...document.querySelectorAll('#dump-rows .row')]"
            ".find(r => r.offsetTop >= s.scrollTop).firstChild.textContent")
        self.el("go-to").send_keys("$8F00\n")
        browser.wait_for(lambda: first_row() == "08F00", what="the dump at 0x8F00")
        self.el("go-to").clear()
        self.el("go-to").send_keys("10000\n")
        self.assertFalse(self.js("return document.getElementById('go-to').checkValidity()"))

    def test_map_names_an_elf_files_section_and_goes_to_its_symbols(self):
        # gcc's and ld's ROM, code at 0x8000 (as tests/support's CompileRomElf
        # makes it, shorter): a 2764 from base 0x8000.
        (self.folder / "rom.c").write_text(
            "int counter = 5;\n"
            "__attribute__((noinline)) int cafe(void) { return counter; }\n"
            "int main(void) { return cafe(); }\n"
            "__attribute__((section(\".text.reset\"))) void reset_handler(void) { main(); }\n")
        (self.folder / "rom.ld").write_text(
            "ENTRY(reset_handler)\nSECTIONS {\n  .text 0x8000 : { *(.text.reset) *(.text*) }\n"
            "  .data 0x0200 : AT(LOADADDR(.text) + SIZEOF(.text)) { *(.data*) }\n"
            "  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }\n}\n")
        subprocess.run(["gcc", "-O1", "-ffreestanding", "-nostdlib", "-static", "-fno-pic",
                        "-no-pie", "-fno-asynchronous-unwind-tables", "-Wl,--build-id=none",
                        "-Wl,-T,rom.ld", "rom.c", "-o", "rom.elf"],
                       cwd=self.folder, check=True, timeout=60)
        symbols = subprocess.run(["nm", "rom.elf"], cwd=self.folder, capture_output=True,
                                 text=True, check=True, timeout=30).stdout
        main = int(re.search(r"^(\w+) T main$", symbols, re.M).group(1), 16) - 0x8000
        # The options stay in the browser's storage: the next tests get them back as they were.
        set_value = "const e = document.getElementById(arguments[0]); e.value = arguments[1];" \
                    "e.dispatchEvent(new Event('change'))"
        for field in ("eprom", "base"):
            self.addCleanup(self.js, set_value, field, self.el(field).get_attribute("value"))
        self.js(set_value, "eprom", "2")  # 2764
        self.js(set_value, "base", "0x8000")
        self.open_file("rom.elf")
        title = "const c = document.getElementById('map'), b = c.getBoundingClientRect();" \
                "c.dispatchEvent(new MouseEvent('mousemove', {clientX: b.left," \
                " clientY: b.top + 2})); return c.title"
        self.assertRegex(self.js(title), r"\nSection \.text 0x0000-0x\w{4} \(\d+ bytes\)$")
        first_row = lambda: self.js(  # noqa: E731
            "const s = document.getElementById('dump-scroll');"
            "return [...document.querySelectorAll('#dump-rows .row')]"
            ".find(r => r.offsetTop >= s.scrollTop).firstChild.textContent")
        # A typed address form is an address; then the dump moves back to main.
        self.el("go-to").clear()
        self.el("go-to").send_keys("0xCAFE\n")
        browser.wait_for(lambda: first_row() == "0CAF0", what="the dump at 0xCAFE")
        self.el("go-to").clear()
        self.el("go-to").send_keys("main\n")
        browser.wait_for(lambda: first_row() == f"{main & ~0xF:05X}", what="the dump at main")
        self.assertTrue(self.js("return document.getElementById('go-to').checkValidity()"))
        # A bare word is a symbol first; data that runs in RAM is no EPROM address.
        self.el("go-to").clear()
        self.el("go-to").send_keys("counter\n")
        self.assertFalse(self.js("return document.getElementById('go-to').checkValidity()"))
        self.assertEqual(self.el("go-to").get_attribute("title"),
                         "counter lies at 0x0200, outside the EPROM (file addresses "
                         "0x8000-0x9FFF)")

    # --- the simulated box -----------------------------------------------

    def test_send_shows_the_lines_of_the_command_line(self):
        for name, verify in [("rom.hex", False), ("big.hex", True)]:
            with self.subTest(file=name, verify=verify):
                self.fresh_page()  # a box that has had no send, as the command line's
                self.open_file(name)
                if self.el("verify").is_selected() != verify:
                    self.el("verify").click()
                self.click_and_wait("send")
                args = ["send", name, "--simulator"] + (["--verify"] if verify else [])
                cli = run_cli(self.folder, *args)
                self.assertEqual(cli.returncode, 0, cli.stderr)
                # The command line prints the load's lines first, then the send's.
                self.assertEqual(untimed(self.memo()), untimed(cli.stdout.splitlines())[
                    -len(untimed(self.memo())):])
                self.assertRegex(self.status(), r"^Sent \d+ bytes in \d+ ms, CRC16 0x[0-9A-F]{4}$")
                self.assertEqual(self.el("progress").get_attribute("value"), "100")

    def test_stop_mid_send_then_test_works_first_time(self):
        self.open_file("big.hex")
        self.el("verify").click()
        self.el("send").click()
        browser.wait_for(lambda: int(self.el("progress").get_attribute("value")) > 5,
                         what="the send to be under way")
        self.assertEqual(self.el("send").text, "Stop")
        self.assertTrue(self.el("test").get_attribute("disabled"))
        self.assertRegex(self.el("rate").text, r"^\d+ % · [\d.]+ KB/s · [\d.]+ s left$")
        self.el("send").click()
        browser.wait_for(lambda: self.idle() and self.status(), what="the send to stop")
        self.assertIn("Transfer cancelled", self.memo())
        self.assertEqual(self.status(), "Send cancelled")
        self.click_and_wait("test")
        self.assertEqual(self.status(), "Connection test ok")
        self.assertEqual(self.memo()[-1], "Test ok, Interface ok!")

    def test_test_and_reset(self):
        for button, status in [("test", "Connection test ok"), ("reset", "Box reset")]:
            with self.subTest(button=button):
                self.click_and_wait(button)
                self.assertEqual(self.status(), status)

    def test_half_switches(self):
        for entry, line in [(2, "EMU-SRAM 0..64KB aktiv"), (3, "EMU-SRAM 64KB..128KB aktiv")]:
            with self.subTest(entry=entry):
                self.choose_entry(entry)
                self.assertTrue(self.el("eprom").get_attribute("disabled"))
                self.click_and_wait("send")
                self.assertEqual(self.status(), "Memory half switched")
                self.assertIn(line, self.memo())

    def test_reset_time_that_is_no_time_is_refused_before_sending(self):
        self.open_file("rom.hex")
        self.el("target-reset").click()
        self.el("reset-time").clear()
        self.el("reset-time").send_keys("999")
        self.el("send").click()
        browser.wait_for(lambda: "999" in self.status(), what="the refusal")
        self.assertEqual(self.status(), "'999' is not a reset time of 1 to 500 ms")

    def test_log_is_offered_as_a_download(self):
        self.open_file("rom.hex")
        self.el("logging").click()
        self.click_and_wait("send")
        link = self.el("log")
        self.assertTrue(link.is_displayed())
        self.assertEqual(link.get_attribute("download"), "EpromOrbaMem1.log")
        log = self.driver.execute_async_script(
            "const done = arguments[0];"
            "fetch(document.getElementById('log').href).then(r => r.text()).then(done)")
        self.assertEqual(log.splitlines(), self.memo())

    # --- options ---------------------------------------------------------

    def test_options_are_kept_per_entry_across_visits(self):
        self.js("const e = document.getElementById('eprom'); e.value = '2';"
                "e.dispatchEvent(new Event('change'))")
        self.el("offset").clear()
        self.el("offset").send_keys("0x100\t")
        self.choose_entry(1)
        self.assertEqual(self.el("offset").get_attribute("value"), "0")
        self.el("verify").click()
        self.driver.refresh()
        browser.wait_for(lambda: self.js("return document.body.dataset.ready === '1'"))
        self.assertEqual(self.el("offset").get_attribute("value"), "0x100")
        self.assertEqual(self.js("return document.getElementById('eprom').value"), "2")
        self.choose_entry(1)
        self.assertTrue(self.el("verify").is_selected())
        self.choose_entry(0)
        self.assertFalse(self.el("verify").is_selected())

    # --- the checksum ------------------------------------------------------

    def test_checksum_is_written_after_the_load_as_the_command_line_writes_it(self):
        # file, EPROM, base, checksum
        cases = [("optrom.hex", "2764", "", "neg8@0x1FFF"),
                 ("rom.s19", "2764", "0x100", "sum16-le@0x1FFE:0-0x0FFF"),
                 ("rom.bin", "27256", "", "crc32@$7FFC"),
                 ("rom.hex", "27512", "", "not8@0")]  # over the file's own data: a warning
        for name, eprom, base, checksum in cases:
            with self.subTest(file=name, checksum=checksum):
                self.fresh_page()
                self.choose_eprom(eprom)
                self.type_into("base", base)
                self.type_into("checksum", checksum)
                self.open_file(name)
                args = ["load", name, "--type", eprom, "--checksum", checksum, "--dump"]
                cli = run_cli(self.folder, *args + (["--base", base] if base else []))
                self.assertEqual(cli.returncode, 0, cli.stderr)
                lines = cli.stdout.splitlines()
                memo = self.memo()
                self.assertEqual(memo, lines[:len(memo)])
                written = [line for line in memo if line.startswith("Checksum ")]
                self.assertEqual(len(written), 1, memo)
                where = int(re.search(r" written at (0x\w+) ", written[0]).group(1), 16)
                row = f"{where & ~0xF:05X}  "
                self.assertEqual(self.dump_row(where),
                                 next(line for line in lines if line.startswith(row)))
                self.assertNotIn("failed", self.el("status").get_attribute("class"))
                if "Warning: " in cli.stdout:
                    self.assertIn("Warning: the checksum at 0x0000 replaces 0x4D loaded there",
                                  self.status())
                else:
                    self.assertRegex(self.status(), rf"^{re.escape(name)}: checksum "
                                     r"\S+ 0x\w+ at 0x\w+, \d+ bytes to send, CRC16 0x\w{4}$")

        # The option ROM's line, as the window and the manual show it.
        self.fresh_page()
        self.choose_eprom("2764")
        self.type_into("checksum", "neg8@0x1FFF")
        self.open_file("optrom.hex")
        self.assertIn("Checksum neg8 0xFE written at 0x1FFF (over 0x0000-0x1FFE)", self.memo())

    def test_checksum_that_is_no_checksum_or_does_not_fit_loads_nothing(self):
        self.choose_eprom("2764")
        self.open_file("rom.s19")
        row = self.dump_row(0x100)
        for checksum, words in [
                ("neg9@0x1FFF", None),  # the command line's words after "Checksum "
                ("neg8@0x1FFF\u00a0", None),
                ("crc32@0x1FFE", "Checksum crc32@0x1FFE: its 4 bytes from 0x1FFE reach past "
                                 "the 2764's last address 0x1FFF"),
                ("sum8@0x1FFF:0x1000-0x0FFF", "Checksum sum8@0x1FFF:0x1000-0x0FFF: the range "
                                              "0x1000-0x0FFF is empty")]:
            with self.subTest(checksum=checksum):
                self.type_into("checksum", checksum)
                cli = run_cli(self.folder, "load", "optrom.hex", "--type", "2764",
                              "--checksum", checksum)
                self.assertNotEqual(cli.returncode, 0)
                if words is None:
                    self.assertFalse(self.js(
                        "return document.getElementById('checksum').checkValidity()"))
                    self.assertEqual(self.el("checksum").get_attribute("title"),
                                     self.el("checksum").get_attribute("validationMessage"))
                    words = "Checksum " + re.search(r"--checksum: (.*)$", cli.stderr,
                                                    re.M).group(1)
                else:
                    self.assertIn(words.removeprefix("Checksum "), cli.stderr)
                self.open_file("optrom.hex")
                # As the page holds it: Selenium's text would show the no-break space as a blank.
                self.assertEqual(self.js("return document.getElementById('status').textContent"),
                                 words)
                self.assertIn("failed", self.el("status").get_attribute("class"))
                self.assertEqual(self.dump_row(0x100), row, "the image is as it was")
        self.type_into("checksum", "")
        self.assertTrue(self.js("return document.getElementById('checksum').checkValidity()"))
        self.open_file("optrom.hex")
        self.assertIn("bytes loaded", self.status())

    def test_checksum_send_to_the_simulator_carries_the_whole_rom(self):
        self.choose_eprom("2764")
        self.type_into("checksum", "neg8@0x1FFF")
        self.open_file("optrom.hex")
        self.el("verify").click()
        self.click_and_wait("send")
        cli = run_cli(self.folder, "send", "optrom.hex", "--simulator", "--type", "2764",
                      "--checksum", "neg8@0x1FFF", "--verify")
        self.assertEqual(cli.returncode, 0, cli.stderr)
        self.assertEqual(untimed(self.memo()),
                         untimed(cli.stdout.splitlines())[-len(untimed(self.memo())):])
        # What the box holds, as its CRC says: the signature, 0xFF gaps and
        # the checksum, a ROM that sums to 0.
        rom = bytes([0x55, 0xAA]) + b"\xff" * (0x2000 - 3) + bytes([0xFE])
        self.assertEqual(sum(rom) & 0xFF, 0)
        self.assertRegex(self.status(), rf"^Sent 8192 bytes in \d+ ms, CRC16 0x{crc16_arc(rom):04X}$")
        self.assertIn(f"CRC16: {crc16_arc(rom):04X} ok", self.memo())

    def test_checksum_is_kept_per_image_across_visits_and_in_the_settings_file(self):
        self.type_into("checksum", "neg8@8191")
        self.choose_entry(1)
        self.assertEqual(self.el("checksum").get_attribute("value"), "")
        self.type_into("checksum", "sum16-le@0x7FFE")
        self.choose_entry(2)
        self.assertTrue(self.el("checksum").get_attribute("disabled"))
        self.fresh_page()
        self.assertEqual(self.el("checksum").get_attribute("value"), "neg8@8191")
        self.choose_entry(1)
        self.assertEqual(self.el("checksum").get_attribute("value"), "sum16-le@0x7FFE")

        downloads = self.folder / "downloads-checksum"
        downloads.mkdir(exist_ok=True)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(downloads)})
        self.el("export-ini").click()
        ini = downloads / "marbek.INI"
        text = browser.wait_for(lambda: ini.exists() and ini.read_text(), what="marbek.INI")
        self.assertIn("Mem1Checksum=neg8@0x1FFF", text.splitlines())
        self.assertIn("Mem2Checksum=sum16-le@0x7FFE", text.splitlines())

        self.driver.execute_script("localStorage.clear()")
        self.fresh_page()
        imported = self.folder / "checksum.ini"
        imported.write_text(text.replace("Mem2Checksum=sum16-le@0x7FFE", "Mem2Checksum=neg16@4"))
        self.el("ini").send_keys(str(imported))
        browser.wait_for(lambda: self.status() == "Settings imported", what="the import")
        self.assertEqual(self.el("checksum").get_attribute("value"), "neg16@0x0004")
        self.choose_entry(0)
        self.assertEqual(self.el("checksum").get_attribute("value"), "neg8@0x1FFF")

    # --- following a file ------------------------------------------------------

    def pick(self, text, stamp):
        self.js("window.__pickedFile = new File([arguments[0]], 'rom.hex', {lastModified: arguments[1]})",
                text, stamp)

    def test_send_on_change_sends_a_settled_whole_file_again(self):
        whole = (self.folder / "rom.hex").read_text()
        self.pick(whole, 1000)
        self.driver.find_element("css selector", "label[for=file]").click()
        browser.wait_for(lambda: "loaded" in self.status(), what="the picked file to load")
        self.el("send-on-change").click()
        changed = whole.replace(":00000001FF", ":0110000041AE\n:00000001FF")
        self.js("document.getElementById('status').textContent = ''")
        self.pick(changed, 2000)
        browser.wait_for(lambda: self.status().startswith("Sent"), what="the send on change")
        self.assertIn("rom.hex changed on disk: reloaded", self.memo())
        self.assertIn("4097 Load Bytes ok", self.memo())

        # Half written: no end record yet. Neither reloaded nor sent.
        self.js("document.getElementById('memo').textContent = ''")
        self.pick(changed.split(":00000001FF")[0], 3000)
        browser.wait_for(lambda: "not reloaded" in self.status(), what="the refusal")
        self.assertEqual(self.status(), "rom.hex has no end record yet: not reloaded")
        self.assertFalse([line for line in self.memo() if line.startswith("Date emulation")])

    def test_a_changed_file_is_reloaded_with_its_base_and_checksum(self):
        self.choose_eprom("2764")
        self.type_into("base", "0xE000")
        self.type_into("checksum", "neg8@0x1FFF")
        self.pick(hex_file(0xE000, [0x55, 0xAA]), 1000)
        self.driver.find_element("css selector", "label[for=file]").click()
        browser.wait_for(lambda: "checksum" in self.status(), what="the picked file to load")
        self.assertIn("Checksum neg8 0xFE written at 0x1FFF (over 0x0000-0x1FFE)", self.memo())
        self.js("document.getElementById('memo').textContent = ''")
        self.pick(hex_file(0xE000, [0x55, 0xAA, 0x01]), 2000)
        browser.wait_for(lambda: "rom.hex changed on disk: reloaded" in self.memo(),
                         what="the reload")
        # 0x55 + 0xAA + 0x01 + 8188 x 0xFF is 0x04 modulo 256.
        self.assertIn("Checksum neg8 0xFC written at 0x1FFF (over 0x0000-0x1FFE)", self.memo())
        self.assertTrue(self.dump_row(0).startswith("00000  55 AA 01 FF"), self.dump_row(0))

        # A text that is no checksum: the image stays as it was, and is not sent.
        self.el("send-on-change").click()
        self.type_into("checksum", "neg8@")
        self.pick(hex_file(0xE000, [0x55, 0xAA, 0x02]), 3000)
        browser.wait_for(lambda: "not reloaded" in self.status(), what="the refusal")
        self.assertRegex(self.status(), r"^Checksum 'neg8@' is not a checksum: .*: not reloaded$")
        self.assertTrue(self.dump_row(0).startswith("00000  55 AA 01 FF"))

    def test_a_file_from_the_file_input_is_not_followed(self):
        self.open_file("rom.hex")
        self.el("send-on-change").click()
        self.js("document.getElementById('status').textContent = 'unchanged'")
        (self.folder / "rom.hex").write_text((self.folder / "rom.hex").read_text())
        import time
        time.sleep(1)
        self.assertEqual(self.status(), "unchanged")

    # --- the keyboard ------------------------------------------------------

    def test_every_field_has_a_label_and_the_keyboard_alone_works_the_page(self):
        unlabelled = self.js(
            "return [...document.querySelectorAll('input, select, button')]"
            ".filter(e => !(e.labels && e.labels.length) && !e.getAttribute('aria-label')"
            " && !e.textContent.trim()).map(e => e.id || e.name)")
        self.assertEqual(unlabelled, [])
        from selenium.webdriver.common.keys import Keys  # there: browser.missing() said so
        order = []
        body = self.driver.find_element("tag name", "body")
        body.send_keys(Keys.TAB)
        for _ in range(12):
            active = self.driver.switch_to.active_element
            order.append(active.get_attribute("id") or active.get_attribute("name"))
            if order[-1] == "test":
                break
            active.send_keys(Keys.TAB)
        self.assertEqual(order, ["port", "test"])
        self.js("document.getElementById('status').textContent = ''")
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        browser.wait_for(lambda: self.idle() and self.status(), what="the test to end")
        self.assertEqual(self.status(), "Connection test ok")

    # --- the settings file -------------------------------------------------

    def test_settings_file_exported_and_imported(self):
        downloads = self.folder / "downloads"
        downloads.mkdir(exist_ok=True)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(downloads)})
        self.js("const e = document.getElementById('eprom'); e.value = '2';"
                "e.dispatchEvent(new Event('change'))")
        self.el("base").send_keys("0xE000\t")
        self.choose_entry(3)
        self.el("target-reset").click()
        self.el("reset-time").clear()
        self.el("reset-time").send_keys("120\t")
        self.el("export-ini").click()
        ini = downloads / "marbek.INI"
        text = browser.wait_for(lambda: ini.exists() and ini.read_text(), what="marbek.INI")
        for line in ["Box=3", "Mem1EpromType=3", "Mem1BaseAddress=0xE000", "Mir2Reset=1",
                     "Mir2ResetTime=120"]:
            self.assertIn(line, text.splitlines())

        self.driver.execute_script("localStorage.clear()")
        self.fresh_page()
        self.assertEqual(self.el("base").get_attribute("value"), "")
        self.el("ini").send_keys(str(ini))
        browser.wait_for(lambda: self.status() == "Settings imported", what="the import")
        self.assertTrue(self.driver.find_element(
            "css selector", "input[name=entry][value='3']").is_selected())
        self.assertTrue(self.el("target-reset").is_selected())
        self.assertEqual(self.el("reset-time").get_attribute("value"), "120")
        self.choose_entry(0)
        self.assertEqual(self.el("base").get_attribute("value"), "0xE000")
        self.assertEqual(self.js("return document.getElementById('eprom').value"), "2")

        (self.folder / "other.ini").write_text("[Fonts]\nSize=12\n")
        self.el("ini").send_keys(str(self.folder / "other.ini"))
        browser.wait_for(lambda: "nothing imported" in self.status(), what="the refusal")
        self.assertEqual(self.el("base").get_attribute("value"), "0xE000")


class PageDeliveryTest(unittest.TestCase):
    """The one file from a static server on 127.0.0.1, offline, and in a
    browser without Web Serial."""

    @classmethod
    def setUpClass(cls):
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="marbek-serve-"))
        (cls.folder / "marbek.html").write_bytes(pathlib.Path(PAGE).read_bytes())
        (cls.folder / "rom.hex").write_text(":10000000C30001000000000000000000000000002C\n"
                                            ":00000001FF\n")
        cls.server = subprocess.Popen(
            [sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1", "0"],
            cwd=cls.folder, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = cls.server.stdout.readline()  # "Serving HTTP on 127.0.0.1 port N ..."
        cls.port = int(re.search(r"port (\d+)", line).group(1))
        # Firefox and Safari have no navigator.serial.
        cls.browser = browser.Browser(before_load="delete Navigator.prototype.serial;")
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.terminate()
        cls.server.wait(10)
        cls.server.stdout.close()

    def test_served_page_without_web_serial_loads_and_talks_to_the_simulator_offline(self):
        self.driver.get(f"http://127.0.0.1:{self.port}/marbek.html")
        browser.wait_for(lambda: self.driver.execute_script(
            "return document.body.dataset.ready === '1'"), what="the served page")
        # Nothing was fetched beside the page itself.
        self.assertEqual(self.driver.execute_script(
            "return performance.getEntriesByType('resource').map(e => e.name)"), [])
        line = self.driver.find_element("id", "no-serial")
        self.assertTrue(line.is_displayed())
        self.assertIn("Chrome, Edge or Opera", line.text)
        ports = self.driver.execute_script(
            "return [...document.getElementById('port').options].map(o => o.text)")
        self.assertEqual(ports, ["ORBA simulator"])
        self.driver.find_element("id", "file").send_keys(str(self.folder / "rom.hex"))
        browser.wait_for(lambda: "loaded" in self.driver.find_element("id", "status").text)
        self.driver.find_element("id", "test").click()
        browser.wait_for(lambda: self.driver.find_element("id", "status").text ==
                         "Connection test ok", what="the test")


def main():
    global PAGE, CLI
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    PAGE, CLI = sys.argv[1], sys.argv[2]
    if reason := browser.page_missing(PAGE):
        return browser.skip(reason)
    return browser.run_tests()


if __name__ == "__main__":
    sys.exit(main())
