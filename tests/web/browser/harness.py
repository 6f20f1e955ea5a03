"""What the browser tests of the collection's pages stand on: a temporary
collection (an SQLite file, or a database on a PostgreSQL server of their
own), `ttafel serve` on a free port, and one headless Chromium."""

import os
import pwd
import shutil
import subprocess
import tempfile
import glob

# CTest's status for a test that cannot run here.
SKIPPED = 77


class Skip(Exception):
    pass


def chromium_paths():
    """Chromium and its driver: TTAFEL_CHROMIUM and TTAFEL_CHROMEDRIVER, or
    Debian's chromium and chromium-driver on the PATH."""
    browser = os.environ.get("TTAFEL_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    driver = os.environ.get("TTAFEL_CHROMEDRIVER") or shutil.which("chromedriver")
    if not browser or not driver:
        raise Skip("no chromium and chromedriver (Debian's chromium and chromium-driver)")
    return browser, driver


class PostgresCluster:
    """A PostgreSQL server in a temporary folder, on a Unix socket there only,
    run as an ordinary user when the tests run as root."""

    def __init__(self):
        self.bindir = self._bindir()
        if not self.bindir:
            raise Skip("no PostgreSQL server is installed (Debian's postgresql package)")
        self.folder = tempfile.mkdtemp(prefix="ttafel-web-postgres-")
        self.runas = []
        if os.geteuid() == 0:
            user = pwd.getpwnam("postgres") if self._has_user("postgres") else pwd.getpwnam("nobody")
            os.chown(self.folder, user.pw_uid, user.pw_gid)
            self.runas = ["runuser", "-u", user.pw_name, "--"]
        data = os.path.join(self.folder, "data")
        self._run("initdb", "-D", data, "-A", "trust", "-U", "ttafel", "-E", "UTF8", "--no-sync")
        self._run("pg_ctl", "-D", data, "-o", "-k %s -c listen_addresses='' -F" % self.folder,
                  "-l", os.path.join(self.folder, "server.log"), "-w", "start")
        self.data = data

    @staticmethod
    def _has_user(name):
        try:
            pwd.getpwnam(name)
            return True
        except KeyError:
            return False

    @staticmethod
    def _bindir():
        try:
            out = subprocess.run(["pg_config", "--bindir"], capture_output=True, text=True).stdout.strip()
            if out and os.path.exists(os.path.join(out, "initdb")):
                return out
        except OSError:
            pass
        found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        return os.path.dirname(found[-1]) if found else None

    def _run(self, program, *args):
        subprocess.run(self.runas + [os.path.join(self.bindir, program), *args], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def uri(self):
        return "postgresql://ttafel@/postgres?host=" + self.folder

    def stop(self):
        subprocess.run(self.runas + [os.path.join(self.bindir, "pg_ctl"), "-D", self.data, "-m", "immediate", "stop"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.folder, ignore_errors=True)


class Service:
    """`ttafel serve` on a free port of 127.0.0.1, over `db`."""

    def __init__(self, ttafel, db, folder, *options):
        self.log = open(os.path.join(folder, "serve.log"), "w")
        self.process = subprocess.Popen([os.path.abspath(ttafel), "serve", "--db", db, "--listen", "127.0.0.1:0", *options],
                                        stdout=subprocess.PIPE, stderr=self.log, text=True, cwd=folder)
        first = self.process.stdout.readline().strip()
        if not first.startswith("listening on "):
            self.stop()
            raise RuntimeError("ttafel serve did not start: " + first)
        self.url = first[len("listening on "):].rstrip("/")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def start_browser(browser, driver, profile, downloads, javascript):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service as DriverService

    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1280,1000"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox does not run as root
    prefs = {"download.default_directory": downloads, "download.prompt_for_download": False}
    if not javascript:
        prefs["profile.managed_default_content_settings.javascript"] = 2
    options.add_experimental_option("prefs", prefs)
    chrome = webdriver.Chrome(service=DriverService(executable_path=driver), options=options)
    chrome.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return chrome
