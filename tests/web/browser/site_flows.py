#!/usr/bin/env python3
"""Every flow of the collection's pages in a real headless Chromium:
search; paste and see the findings; match and download CSV; submit, keep
the link, replace, delete; write to a submitter and read the message on the
private page; the feed of new matches; a hostile Tiny Tafel that runs
nothing. With --no-javascript the same flows run with scripts off.

  site_flows.py --ttafel PATH --db sqlite|postgres [--no-javascript] [--screenshots DIR]
"""

import argparse
import csv
import os
import shutil
import sys
import tempfile
import time
import unittest
import urllib.request
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

ARGS = None
WAIT_SECONDS = 60  # a loaded machine is slow, never this slow


def tafel(name, lines, header=""):
    text = "N %s\r\nA 1 Main Street\r\nT (415) 555-1212\r\nS CIS 7000,1\r\n%sF Velmora Lineage Suite\r\nZ %d\r\n" % (
        name, header, len(lines))
    return text + "".join(line + "\r\n" for line in lines) + "W 22 Dec 2026\r\n"


ANN = tafel("Ann Example", ["K530 1793*1857:Kennedy\\Ireland/New York", "C200 1803 1833 Cox\\Indiana"])
BOB = tafel("Bob Other", ["K530 1800 1850:Kennedy\\Ireland/Boston", "S530 1700 1750 Smith"])
BROKEN = ("N Cy Broken\r\nZ 3\r\nK530 17x3 1857 Kennedy\r\nQ an unknown line\r\n"
          "C200 1803 1833 Cox\r\n")
HOSTILE = tafel('<script>window.pwned=1;alert(1)</script>',
                ['K530 1800 1850 "><img src=x onerror="window.pwned=2;alert(2)">\\javascript:alert(3)/'
                 '<a href="javascript:alert(4)">x</a>'],
                header='R <script>alert(5)</script>\r\n')
CARL = tafel("Carl Later", ["C200 1810 1820 Cox\\Indiana"])


class Flows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from selenium.webdriver.support.ui import WebDriverWait

        cls.folder = tempfile.mkdtemp(prefix="ttafel-web-")
        cls.downloads = os.path.join(cls.folder, "downloads")
        os.mkdir(cls.downloads)
        cls.cluster = None
        try:
            if ARGS.db == "postgres":
                cls.cluster = harness.PostgresCluster()
                db = cls.cluster.uri()
            else:
                db = os.path.join(cls.folder, "collection.sqlite")
            cls.service = harness.Service(ARGS.ttafel, db, cls.folder)
            browser, driver = harness.chromium_paths()
            cls.browser = harness.start_browser(browser, driver, os.path.join(cls.folder, "profile"),
                                                cls.downloads, not ARGS.no_javascript)
        except BaseException:
            cls.tearDownClass()
            raise
        cls.wait = WebDriverWait(cls.browser, WAIT_SECONDS)
        cls.links = {}

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "browser", None):
            cls.browser.quit()
        if getattr(cls, "service", None):
            cls.service.stop()
        if cls.cluster:
            cls.cluster.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    # ---- helpers -------------------------------------------------------------

    def open(self, path):
        self.browser.get(self.service.url + path)
        self.assertNoInjection()

    def by(self, selector):
        from selenium.webdriver.common.by import By
        return self.browser.find_element(By.CSS_SELECTOR, selector)

    def all(self, selector):
        from selenium.webdriver.common.by import By
        return self.browser.find_elements(By.CSS_SELECTOR, selector)

    def text(self):
        return self.by("main").text

    def press(self, button):
        """Clicks a button that sends a form, and waits for the next page."""
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.support import expected_conditions as EC
        from selenium.webdriver.support.ui import WebDriverWait
        old = self.by("html")
        button.click()
        # Asked while the next page takes its place, the driver may answer
        # that the old page's node "does not belong to the document" rather
        # than that it is stale: asked again, it says stale.
        WebDriverWait(self.browser, WAIT_SECONDS, ignored_exceptions=[WebDriverException]).until(
            EC.staleness_of(old))
        self.wait.until(lambda b: b.execute_script("return document.readyState") == "complete")
        self.assertNoInjection()

    def button(self, label):
        from selenium.webdriver.common.by import By
        return self.browser.find_element(By.XPATH, "//button[normalize-space()='%s']" % label)

    def type_into(self, selector, text):
        field = self.by(selector)
        field.clear()
        if text:
            # Long texts go in at once: typing them key by key is slow.
            self.browser.execute_script("arguments[0].value = arguments[1];", field, text) \
                if not ARGS.no_javascript else field.send_keys(text)

    def submit(self, text, notices=False, public=()):
        self.open("/match")
        self.type_into("#tafel-text", text)
        self.by("details summary").click()
        for letter in public:
            self.by("#public" + letter).click()
        if notices:
            self.by("#notices").click()
        self.press(self.button("Add my Tiny Tafel to the collection"))
        self.assertIn("Anyone with this link can replace or delete your Tiny Tafel", self.text())
        return self.by("#private-link").get_attribute("href")

    def assertNoInjection(self):
        from selenium.common.exceptions import NoAlertPresentException
        try:
            alert = self.browser.switch_to.alert
            self.fail("an alert fired: " + alert.text)
        except NoAlertPresentException:
            pass
        injected = [selector for selector in ("img", "[onerror]", "[onmouseover]", "a[href^='javascript']",
                                              "script:not([src$='/site.js'])") if self.all(selector)]
        self.assertEqual(injected, [])
        if not ARGS.no_javascript:
            self.assertTrue(self.browser.execute_script("return window.pwned === undefined"))

    def screenshot(self, name):
        if ARGS.screenshots:
            self.browser.save_screenshot(os.path.join(ARGS.screenshots, name))

    # ---- the flows, in order ---------------------------------------------------

    def test_01_an_empty_collection_says_how_to_add_the_first(self):
        self.open("/")
        self.assertIn("The collection is empty", self.text())
        # From the keyboard: the first Tab reaches the skip link.
        from selenium.webdriver.common.keys import Keys
        self.by("body").send_keys(Keys.TAB)
        self.assertEqual(self.browser.switch_to.active_element.text, "Skip to the content")
        # Every field has its label.
        for field in self.all("input:not([type=hidden]), textarea"):
            self.assertTrue(self.all("label[for='%s']" % field.get_attribute("id")), field.get_attribute("name"))

    def test_02_pasted_text_shows_its_findings_line_by_line_errors_first(self):
        self.open("/match")
        for field in self.all("input:not([type=hidden]), textarea"):
            self.assertTrue(self.all("label[for='%s']" % field.get_attribute("id")), field.get_attribute("name"))
        self.type_into("#tafel-text", BROKEN)
        self.press(self.button("Check it only"))
        findings = [li.text for li in self.all("ul.findings li")]
        self.assertTrue(findings, self.text())
        self.assertTrue(findings[0].startswith("Problem, line 3"), findings)
        severities = [li.get_attribute("class") for li in self.all("ul.findings li")]
        self.assertEqual(severities, sorted(severities, key=["error", "warning", "note"].index))
        self.assertIn("Warning", self.by("#line-4").text)
        self.assertIn("17x3", self.by("#line-3").text)
        self.assertIn("This Tiny Tafel can be matched", self.text())  # the Cox line can
        self.assertEqual(self.by("#tafel-text").get_attribute("value").replace("\r\n", "\n"),
                         BROKEN.replace("\r\n", "\n"))

    def test_03_a_submission_gives_its_private_link_once(self):
        link = self.submit(ANN, notices=True, public="S")
        self.assertIn("/mine/", link)
        self.assertIn("key=", link)
        Flows.links["ann"] = link
        self.assertIn("Your Tiny Tafel is in the collection", self.by("h1").text)
        self.assertEqual(self.by("#private-link").text, link)

    def test_04_search_finds_lines_by_surname_code_place_and_years(self):
        self.open("/")
        self.type_into("#surname", "kennedy")
        self.press(self.button("Search"))
        self.assertIn("1 line found", self.text())
        row = self.by("tbody tr").text
        self.assertIn("K530", row)
        self.assertIn("1793*", row)
        self.assertIn("Ireland / New York", row)
        self.screenshot("search.png")
        for query, found in (("soundex=Kenady", "1 line found"), ("place=indiana", "1 line found"),
                             ("from=1834&to=1900", "1 line found"), ("soundex=S530", "0 lines found")):
            self.open("/?" + query)
            self.assertIn(found, self.text(), query)
        # Readable at 320 pixels: nothing wider than the window but the tables, which scroll.
        self.browser.set_window_size(320, 800)
        try:
            self.open("/?surname=Kennedy")
            self.assertLessEqual(self.browser.execute_script("return document.body.scrollWidth"),
                                 self.browser.execute_script("return window.innerWidth"))
        finally:
            self.browser.set_window_size(1280, 1000)
        self.open("/?surname=Kennedy")
        self.press(self.by("tbody tr a"))
        self.assertEqual(self.by("h1").text, "Ann Example")
        self.assertIn("CIS 7000,1", self.text())        # S was made public
        self.assertNotIn("Main Street", self.text())    # A never is
        self.assertNotIn("555-1212", self.text())       # T never is

    def test_05_matches_come_ranked_and_download_as_csv(self):
        self.open("/match")
        path = os.path.join(self.folder, "bob.tt")
        with open(path, "w", newline="") as f:
            f.write(BOB)
        self.by("#tafel-file").send_keys(path)
        self.type_into("#slack", "5")
        self.press(self.button("Find matches"))
        rows = self.all("table.matches tbody tr")
        self.assertEqual(len(rows), 1, self.text())
        cells = [td.text for td in rows[0].find_elements("css selector", "td")]
        self.assertEqual(cells[0], "K530")
        self.assertEqual(cells[1], "yes")
        self.assertEqual(cells[9], "Ann Example")
        if not ARGS.no_javascript:
            self.browser.execute_script("document.getElementById('matches-title').scrollIntoView()")
        self.screenshot("matches.png")
        self.button("Download the matches as CSV").click()
        target = os.path.join(self.downloads, "matches.csv")
        self.wait.until(lambda b: os.path.exists(target) and os.path.getsize(target) > 0, os.listdir(self.downloads))
        with open(target, newline="") as f:
            table = list(csv.reader(f))
        self.assertEqual(table[0], ["code", "same_spelling", "shared_place_words", "interest", "my_file", "my_line",
                                    "mine", "their_submission", "their_line", "theirs", "their_name"])
        self.assertEqual(len(table), 2)
        self.assertEqual(table[1][0], "K530")
        self.assertEqual(table[1][10], "Ann Example")
        # Nothing was stored by matching.
        self.open("/?surname=Smith")
        self.assertIn("0 lines found", self.text())

    def test_06_a_submitter_is_written_to_and_reads_it_on_the_private_page(self):
        self.open("/?surname=Kennedy")
        self.press(self.by("tbody tr a"))
        self.type_into("#from", "bob@example.org")
        self.type_into("#message", "We share the Kennedys of Ireland. <b>bold?</b>")
        self.press(self.button("Send the message"))
        self.assertIn("Your message is kept for Ann Example", self.text())
        self.assertNotIn("bob@example.org", self.text())
        self.open(Flows.links["ann"].replace(self.service.url, ""))
        message = self.by("article.message").text
        self.assertIn("bob@example.org", message)
        self.assertIn("<b>bold?</b>", message)

    def test_07_the_feed_lists_a_match_of_a_later_submission(self):
        self.submit(CARL)
        self.open(Flows.links["ann"].replace(self.service.url, ""))
        self.assertIn("Carl Later", self.by("table.matches").text)  # new since the last visit
        self.screenshot("private.png")
        feed = self.by("#feed-link").get_attribute("href")
        with urllib.request.urlopen(feed) as answer:
            self.assertEqual(answer.headers["Content-Type"], "application/atom+xml; charset=utf-8")
            root = ElementTree.fromstring(answer.read())
        atom = "{http://www.w3.org/2005/Atom}"
        titles = [e.find(atom + "title").text for e in root.findall(atom + "entry")]
        self.assertTrue(titles and "Carl Later" in titles[0], titles)

    def test_08_a_submission_is_replaced_and_then_deleted(self):
        link = self.submit(tafel("Dora Gone", ["M460 1750 1800 Miller"]))
        self.open(link.replace(self.service.url, ""))
        self.type_into("#tafel-text", tafel("Dora Gone", ["M460 1750 1800 Miller", "M600 1760 1790 Moore"]))
        self.press(self.button("Replace my Tiny Tafel"))
        self.assertIn("Your Tiny Tafel was replaced", self.text())
        self.assertIn("Moore", self.text())
        self.press(self.button("Delete my Tiny Tafel\u2026"))
        self.assertIn("This cannot be undone", self.text())
        self.press(self.button("Yes, delete it"))
        self.assertIn("Your Tiny Tafel is no longer in the collection", self.text())
        self.open(link.replace(self.service.url, ""))
        self.assertIn("There is no Tiny Tafel at this address", self.text())
        self.open("/?surname=Moore")
        self.assertIn("0 lines found", self.text())

    def test_09_a_hostile_tiny_tafel_runs_nothing(self):
        link = self.submit(HOSTILE, public="R")
        self.assertIn("<script>window.pwned=1;alert(1)</script>", self.text())
        for path in ("/", "/?soundex=K530", link.replace(self.service.url, "")):
            self.open(path)
            self.assertIn('"><img src=x onerror=', self.text(), path)
        self.open("/?soundex=K530")
        self.press([a for a in self.all("tbody tr a") if "pwned" in a.text][0])
        self.assertIn("<script>alert(5)</script>", self.text())
        self.assertIn("javascript:alert(3)", self.text())
        self.type_into("#message", "<img src=x onerror=alert(6)>")
        self.type_into("#from", "x@example.org")
        self.press(self.button("Send the message"))
        self.open("/match")
        self.type_into("#tafel-text", HOSTILE)
        self.press(self.button("Find matches"))
        self.assertIn("<script>window.pwned=1", self.text())


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--ttafel", required=True)
    parser.add_argument("--db", choices=("sqlite", "postgres"), default="sqlite")
    parser.add_argument("--no-javascript", action="store_true")
    parser.add_argument("--screenshots")
    ARGS, rest = parser.parse_known_args()
    try:
        harness.chromium_paths()
        import selenium  # noqa: F401
    except harness.Skip as why:
        print("skipped:", why)
        return harness.SKIPPED
    except ImportError:
        print("python3-selenium is not installed: scripts/install-deps test installs it")
        return 1
    if ARGS.db == "postgres" and not harness.PostgresCluster._bindir():
        print("skipped: no PostgreSQL server is installed (Debian's postgresql package)")
        return harness.SKIPPED
    started = time.monotonic()
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    print("%.1f s" % (time.monotonic() - started))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
