#!/usr/bin/env python3
"""The studio's page in a real browser: headless Chromium, driven through
Selenium, is given samples/coffee.pcx, switched to DRCS, waits for the
preview, and the test checks the preview against miralux-view's picture of
the downloaded page and the download against what miralux writes with the
command the page shows. A screenshot of the page is kept."""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

WAIT_S = 30  # for a conversion or a download, on a loaded machine

CHROMIUM_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-dev-shm-usage",
    "--window-size=1440,900",
]


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def start_studio(studio):
    process = subprocess.Popen([studio, "--port", "0"], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                               text=True)
    line = process.stdout.readline()
    match = re.search(r"http://\S+", line)
    if not match:
        process.kill()
        fail("the studio printed no address: " + repr(line))
    return process, match.group(0)


def start_browser(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS:
        options.add_argument(flag)
    options.add_argument("--user-data-dir=" + profile)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
    })
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def page_id(driver):
    """The id of the page the download link offers, None before the first."""
    match = re.search(r"/api/page/([0-9a-f]{32})\.vdt", driver.find_element(By.ID, "download").get_attribute("href"))
    return match.group(1) if match else None


def wait_for_file(path):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            return True
        time.sleep(0.1)
    return False


def main():
    parser = argparse.ArgumentParser()
    for name in ("studio", "miralux", "viewer", "sample", "screenshot"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in ("studio", "miralux", "viewer", "sample", "screenshot"):
        setattr(args, name, os.path.abspath(getattr(args, name)))

    work = tempfile.mkdtemp(prefix="studio-browser-")
    downloads = os.path.join(work, "downloads")
    os.mkdir(downloads)
    studio, address = start_studio(args.studio)
    driver = None
    try:
        driver = start_browser(os.path.join(work, "profile"), downloads)
        driver.get(address)
        wait = WebDriverWait(driver, WAIT_S)

        driver.find_element(By.ID, "picture").send_keys(os.path.abspath(args.sample))
        wait.until(lambda d: page_id(d) is not None)
        first = page_id(driver)
        Select(driver.find_element(By.ID, "mode")).select_by_value("drcs")
        wait.until(lambda d: page_id(d) not in (None, first))
        preview = driver.find_element(By.ID, "preview")
        wait.until(lambda d: preview.get_attribute("data-page") == page_id(d))
        command = driver.find_element(By.ID, "command").text
        if "/D+" not in shlex.split(command):
            fail("the command shown is not a DRCS conversion: " + command)

        # The preview the page shows, as the browser fetched it.
        with urllib.request.urlopen(preview.get_attribute("src")) as answer:
            preview_path = os.path.join(work, "preview.png")
            with open(preview_path, "wb") as out:
                out.write(answer.read())

        # The download, through the browser.
        download = driver.find_element(By.ID, "download")
        page_name = download.get_attribute("download")
        download.click()
        page_path = os.path.join(downloads, page_name)
        if not wait_for_file(page_path):
            fail("the page was not downloaded as " + page_name)
        with open(page_path, "rb") as f:
            page = f.read()
        shown_bytes = driver.find_element(By.ID, "bytes").text
        if shown_bytes != str(len(page)):
            fail(f"the page shows {shown_bytes} bytes, the download has {len(page)}")

        # The viewer's picture of the downloaded page is the preview.
        viewer_path = os.path.join(work, "viewer.png")
        subprocess.run([args.viewer, page_path, viewer_path], check=True)
        with Image.open(preview_path) as a, Image.open(viewer_path) as b:
            if a.size != b.size or a.mode != b.mode or a.tobytes() != b.tobytes():
                fail("the preview differs from miralux-view's picture of the page")

        # The command shown, run on the sample, writes the same page.
        words = shlex.split(command)
        if words[0] != "miralux":
            fail("the command does not run miralux: " + command)
        run_dir = os.path.join(work, "run")
        os.mkdir(run_dir)
        shutil.copy(args.sample, os.path.join(run_dir, words[1]))
        subprocess.run([args.miralux] + words[1:], cwd=run_dir, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, check=True)
        with open(os.path.join(run_dir, page_name), "rb") as f:
            if f.read() != page:
                fail("the download differs from what miralux writes with: " + command)

        # The page as a user sees it: the panel at its top.
        driver.execute_script("document.querySelector('.panel').scrollTop = 0")
        driver.save_screenshot(args.screenshot)
        print("browser test passed; screenshot in " + args.screenshot)
    finally:
        if driver is not None:
            driver.quit()
        studio.terminate()
        try:
            studio.wait(timeout=10)
        except subprocess.TimeoutExpired:
            studio.kill()
        shutil.rmtree(work, ignore_errors=True)
    if studio.returncode != 0:
        fail(f"the studio ended with status {studio.returncode}")


if __name__ == "__main__":
    main()
