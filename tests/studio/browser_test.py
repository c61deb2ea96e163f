#!/usr/bin/env python3
"""The studio's page in a real browser: headless Chromium, driven through
Selenium, is given samples/coffee.pcx, switched to DRCS, waits for the
preview, and the test checks the preview against miralux-view's picture of
the downloaded page and the download against what miralux writes with the
command the page shows. Then: the page's controls are visible and
reachable at 1366x768 with the zoom at 100, 150 and 200 %, at 412x915 and
at 915x412 (a screenshot of each is kept); a failure leaves the last page
marked stale with nothing to download, its cause first; an /MT=3 page is
previewed after its .DRC file; the page is sent to minitel-sim listening on
tcp://, named in the page's field, and a serial device named there is
refused; the mosaics in colour are previewed in colour, as miralux-view
--colour draws the page; the settings survive a reload."""

import argparse
import io
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
import zipfile

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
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
    href = driver.find_element(By.ID, "download").get_attribute("href")
    match = re.search(r"/api/page/([0-9a-f]{32})\.vdt", href or "")
    return match.group(1) if match else None


def wait_for_file(path):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            return True
        time.sleep(0.1)
    return False


CONTROLS = ["open-label", "play", "window-tool", "colour", "divider", "mode", "fit", "window-col", "window-height",
            "contrast", "black", "white", "options", "copy", "download", "send-to", "send", "save-settings"]

# (name, CSS width, CSS height, device pixel ratio, mobile): 1366x768 at a
# zoom of 100, 150 and 200 %, a phone upright and held sideways.
LAYOUTS = [("1366x768-100", 1366, 768, 1, False), ("1366x768-150", 911, 512, 1.5, False),
           ("1366x768-200", 683, 384, 2, False), ("412x915", 412, 915, 2.625, True),
           ("915x412", 915, 412, 2.625, True)]


def reachable(driver, control_id):
    """Scrolled into view, the control is on screen, has a size, and is what
    a click at its centre meets."""
    return driver.execute_script("""
        const e = document.getElementById(arguments[0]);
        e.scrollIntoView({block: "center", inline: "center"});
        // A line drawn with its grip (the divider) is measured by the grip.
        const grip = e.getBoundingClientRect().width < 8 && e.firstElementChild ? e.firstElementChild : e;
        const r = grip.getBoundingClientRect();
        if (r.width < 8 || r.height < 8) return "size " + r.width + "x" + r.height;
        if (r.left < 0 || r.top < 0 || r.right > innerWidth + 1 || r.bottom > innerHeight + 1)
            return "outside the window: " + JSON.stringify(r);
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return hit && (hit === e || e.contains(hit) || hit.contains(e) && hit.tagName === "LABEL") ? ""
            : "covered by " + (hit ? hit.tagName + "#" + hit.id + "." + hit.className : "nothing");
    """, control_id)


def check_controls(driver, wait):
    """The divider moves with the keyboard; a swipe scrolls unless the
    window tool is on; a window box keeps only what the command uses; a
    black limit at the white one is refused before any conversion."""
    divider = driver.find_element(By.ID, "divider")
    driver.execute_script("arguments[0].focus()", divider)
    divider.send_keys(Keys.ARROW_LEFT, Keys.ARROW_LEFT)
    if divider.get_attribute("aria-valuenow") != "40":
        fail("the divider does not move with the arrow keys: " + divider.get_attribute("aria-valuenow"))
    touch = lambda: driver.execute_script("return getComputedStyle(document.getElementById('screen')).touchAction")
    if touch() != "manipulation" and "pan-y" not in touch():  # pan-x pan-y pinch-zoom
        fail("a swipe over the picture does not scroll: touch-action " + touch())
    driver.find_element(By.ID, "window-tool").click()
    if touch() != "none":
        fail("with the window tool on, a swipe still scrolls: touch-action " + touch())
    driver.find_element(By.ID, "window-tool").click()
    first = page_id(driver)
    width = driver.find_element(By.ID, "window-width")
    width.send_keys(Keys.CONTROL, "a")
    width.send_keys("45", Keys.TAB)
    wait.until(lambda d: page_id(d) not in (None, first) or width.get_attribute("value") == "40")
    if width.get_attribute("value") != "40" or "/M=" in driver.find_element(By.ID, "command").text:
        fail("a window 45 cells wide is kept in its box: " + width.get_attribute("value") + ", " +
             driver.find_element(By.ID, "command").text)
    driver.execute_script("const b = document.getElementById('black'); b.value = 100;"
                          "b.dispatchEvent(new Event('input'))")
    wait.until(lambda d: "error" in d.find_element(By.ID, "status").get_attribute("class"))
    if "must be below the white limit" not in driver.find_element(By.ID, "status").text:
        fail("a black limit at the white one reads: " + driver.find_element(By.ID, "status").text)
    if driver.find_element(By.ID, "download").get_attribute("href"):
        fail("the page can be downloaded with settings it was not made with")
    driver.execute_script("const b = document.getElementById('black'); b.value = 0;"
                          "b.dispatchEvent(new Event('input'))")
    wait.until(lambda d: page_id(d) is not None)  # converted again once the limits are right


def check_layouts(driver, screenshot):
    base = screenshot[:-4]
    for name, width, height, ratio, mobile in LAYOUTS:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})
        time.sleep(0.3)
        for control in CONTROLS:
            problem = reachable(driver, control)
            if problem:
                fail(f"at {name}, #{control} cannot be reached: {problem}")
        driver.save_screenshot(f"{base}-{name}-scrolled.png")  # the last control in view
        # The picture never grows past the window's height, and keeps its 4:3.
        frame = driver.execute_script("const r = document.getElementById('compare').getBoundingClientRect();"
                                      "return [r.width, r.height, innerHeight];")
        if frame[1] > frame[2] + 1 or abs(frame[0] / frame[1] - 4 / 3) > 0.01:
            fail(f"at {name}, the Minitel frame is {frame[0]}x{frame[1]} in a window {frame[2]} high")
        driver.execute_script("window.scrollTo(0, 0); document.querySelector('.panel').scrollTop = 0")
        driver.save_screenshot(f"{base}-{name}.png")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def check_failure(driver, wait, work):
    """A picture the program refuses: the last page stays, marked stale, with
    nothing to download, and the cause is said first."""
    c24 = os.path.join(work, "c24.pcx")
    jpeg = os.path.join(work, "cut.jpg")
    subprocess.run(["convert", os.path.join(work, "run", "coffee.pcx"), "-type", "TrueColor", c24], check=True)
    subprocess.run(["convert", os.path.join(work, "run", "coffee.pcx"), jpeg + ".full.jpg"], check=True)
    with open(jpeg + ".full.jpg", "rb") as full, open(jpeg, "wb") as cut:
        cut.write(full.read()[:5000])
    for path, cause in ((jpeg, "damaged or truncated picture (Premature end of JPEG file)"),
                        (c24, "a 24-bit PCX picture \u2014 choose a preparation to convert it through miralux-prep")):
        driver.find_element(By.ID, "picture").send_keys(path)
        wait.until(lambda d: "error" in d.find_element(By.ID, "status").get_attribute("class"))
        status = driver.find_element(By.ID, "status").text
        if status != cause:
            fail(f"the failure of {os.path.basename(path)} reads {status!r}, not {cause!r}")
        if "stale" not in driver.find_element(By.ID, "screen").get_attribute("class"):
            fail("the last good page is not marked stale after a failure")
        for link in ("download", "save-settings"):
            if driver.find_element(By.ID, link).get_attribute("href"):
                fail(f"#{link} can still be followed after a failure")
        if driver.find_element(By.ID, "send").is_enabled():
            fail("the send button works after a failure")
    driver.save_screenshot(driver_screenshot_path(driver, "stale"))
    # Reached with the keyboard, the hidden file input shows its focus on the
    # button that opens it.
    driver.execute_script("document.getElementById('mode').focus()")
    ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
    focus = driver.execute_script("return [document.activeElement.id,"
                                  " getComputedStyle(document.getElementById('open-label')).outlineStyle]")
    if focus != ["picture", "solid"]:
        fail(f"'Open a picture' shows no focus: {focus}")
    # A text file is refused before it is sent.
    text = os.path.join(work, "notes.txt")
    with open(text, "w") as f:
        f.write("not a picture\n")
    driver.find_element(By.ID, "picture").send_keys(text)
    wait.until(lambda d: "notes.txt is not a picture" in d.find_element(By.ID, "status").text)


SCREENSHOT_BASE = []


def check_network_send(driver, wait, work, sim, page):
    """The page shown, sent to minitel-sim listening on tcp:// as the page's
    field names it, reaches it byte for byte; a device named there is
    refused in the log, and nothing is sent."""
    record = os.path.join(work, "received.bin")
    minitel = subprocess.Popen([sim, "--listen", "tcp://127.0.0.1:0", "--record=" + record],
                               stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
    try:
        url = minitel.stdout.readline().strip()
        if not url.startswith("tcp://127.0.0.1:"):
            fail("minitel-sim gave no URL: " + repr(url))
        field = driver.find_element(By.ID, "send-to")
        if not field.is_displayed() or "tcp://" not in field.get_attribute("placeholder"):
            fail("the page has no field for a network link beside the COM port")
        if driver.find_element(By.ID, "send-default").text != "COM 1":
            fail("the field does not say the studio's own port: " + driver.find_element(By.ID, "send-default").text)
        field.clear()
        field.send_keys(url + ",9600")  # the whole DRCS page in a few seconds
        if driver.find_element(By.ID, "send").get_attribute("title") != f"Send the page to the Minitel on {url},9600":
            fail("the send button does not name the link: " + driver.find_element(By.ID, "send").get_attribute("title"))
        log = driver.find_element(By.ID, "send-log")
        driver.find_element(By.ID, "send").click()
        wait.until(lambda d: d.find_element(By.ID, "send").is_enabled() and "Ok." in log.text)
        if "failed" in log.get_attribute("class") or "warning" in log.get_attribute("class"):
            fail("the sending to " + url + " reads: " + log.text)
        deadline = time.monotonic() + WAIT_S
        while time.monotonic() < deadline and (not os.path.exists(record) or page not in open(record, "rb").read()):
            time.sleep(0.1)
        with open(record, "rb") as f:
            if page not in f.read():
                fail("minitel-sim did not receive the page sent to " + url)
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", log)
        driver.save_screenshot(driver_screenshot_path(driver, "send"))
        field.clear()
        field.send_keys("/dev/ttyS0")
        driver.find_element(By.ID, "send").click()
        wait.until(lambda d: "failed" in log.get_attribute("class"))
        if not log.text.startswith("the page sends to a network link only"):
            fail("a device named in the field reads: " + log.text)
        driver.save_screenshot(driver_screenshot_path(driver, "send-refused"))
        field.clear()
    finally:
        minitel.terminate()
        minitel.wait(timeout=10)


def driver_screenshot_path(driver, name):
    return SCREENSHOT_BASE[0] + "-" + name + ".png"


def check_colour(driver, wait, work, viewer):
    """The mosaics in colour of a colour picture: choosing them turns the
    colour Minitel on, the tones off, and the preview is miralux-view
    --colour's picture of the page, in colours; a grey mode typed in the
    options turns it off again."""
    first = page_id(driver)
    driver.find_element(By.ID, "options").clear()
    driver.find_element(By.ID, "picture").send_keys(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                 "data", "photo.png"))
    wait.until(lambda d: page_id(d) not in (None, first))
    first = page_id(driver)
    Select(driver.find_element(By.ID, "mode")).select_by_value("semigraphic-colour")
    wait.until(lambda d: page_id(d) not in (None, first))
    preview = driver.find_element(By.ID, "preview")
    wait.until(lambda d: preview.get_attribute("data-page") == page_id(d))
    if not driver.find_element(By.ID, "colour").is_selected():
        fail("choosing the mosaics in colour leaves the colour Minitel off")
    if "/CO+" not in shlex.split(driver.find_element(By.ID, "command").text):
        fail("the command of the mosaics in colour: " + driver.find_element(By.ID, "command").text)
    if "colour=1" not in preview.get_attribute("src"):
        fail("the colour page's preview is asked in greys: " + preview.get_attribute("src"))
    token = re.search(r'data-token="([0-9a-f]{32})"', driver.page_source).group(1)
    fetched = {}
    for name, address in (("vdt", driver.find_element(By.ID, "download").get_attribute("href")),
                          ("png", preview.get_attribute("src"))):
        with urllib.request.urlopen(urllib.request.Request(address, headers={"X-Miralux-Token": token})) as answer:
            fetched[name] = answer.read()
    page = os.path.join(work, "colour.vdt")
    with open(page, "wb") as f:
        f.write(fetched["vdt"])
    subprocess.run([viewer, page, page + ".png", "--colour"], check=True)
    with open(page + ".png", "rb") as f:
        if f.read() != fetched["png"]:
            fail("the colour preview is not miralux-view --colour's picture of the page")
    with Image.open(io.BytesIO(fetched["png"])) as picture:
        if not any(r != g or g != b for r, g, b in picture.convert("RGB").getdata()):
            fail("the colour preview holds greys only")
    driver.execute_script("document.querySelector('.panel').scrollTop = 0")
    driver.save_screenshot(driver_screenshot_path(driver, "colour"))
    Select(driver.find_element(By.ID, "fit")).select_by_value("fit")
    if driver.find_element(By.ID, "tones").is_enabled():
        fail("the tones can be chosen for a page in colour")
    Select(driver.find_element(By.ID, "fit")).select_by_value("")
    options = driver.find_element(By.ID, "options")
    options.clear()
    options.send_keys("/D+", Keys.ENTER)
    wait.until(lambda d: d.find_element(By.ID, "mode").get_attribute("value") == "drcs")
    if driver.find_element(By.ID, "colour").is_selected():
        fail("back to a grey mode, the colour Minitel stays on")
    wait.until(lambda d: "/D+" in d.find_element(By.ID, "command").text and page_id(d) is not None)


def check_mt3(driver, wait, work, viewer):
    """An /MT=3 page: its preview is the viewer's picture of the .DRC file
    then the page, and its bytes count both."""
    tray = driver.find_elements(By.CSS_SELECTOR, "#tray button")
    tray[0].click()
    Select(driver.find_element(By.ID, "mode")).select_by_value("drcs")
    options = driver.find_element(By.ID, "options")
    options.clear()
    options.send_keys("/MT=3")
    wait.until(lambda d: d.find_element(By.ID, "download-drcs").get_attribute("href"))
    preview = driver.find_element(By.ID, "preview")
    wait.until(lambda d: preview.get_attribute("data-page") == page_id(d))
    token = re.search(r'data-token="([0-9a-f]{32})"', driver.page_source).group(1)
    fetched = {}
    for name, address in (("vdt", driver.find_element(By.ID, "download").get_attribute("href")),
                          ("drc", driver.find_element(By.ID, "download-drcs").get_attribute("href")),
                          ("png", preview.get_attribute("src"))):
        with urllib.request.urlopen(urllib.request.Request(address, headers={"X-Miralux-Token": token})) as answer:
            fetched[name] = answer.read()
    both = os.path.join(work, "both.vdt")
    with open(both, "wb") as f:
        f.write(fetched["drc"] + fetched["vdt"])
    subprocess.run([viewer, both, both + ".png"], check=True)
    with open(both + ".png", "rb") as f:
        if f.read() != fetched["png"]:
            fail("the /MT=3 preview is not the viewer's picture of the .DRC file then the page")
    shown = driver.find_element(By.ID, "bytes").text
    if shown != str(len(fetched["drc"]) + len(fetched["vdt"])):
        fail(f"an /MT=3 page shows {shown} bytes, not its page and .DRC file's {len(both)}")

    # The pictures opened so far (the two that fail make no page): one archive
    # of the pages there are.
    archive = driver.find_element(By.ID, "download-all")
    wait.until(lambda d: archive.get_attribute("href"))
    if archive.text != "Download 1 page (.zip)":
        fail("the archive link reads " + repr(archive.text))
    request = urllib.request.Request(archive.get_attribute("href"), headers={"X-Miralux-Token": token})
    with urllib.request.urlopen(request) as answer, zipfile.ZipFile(io.BytesIO(answer.read())) as pages:
        got = {name: pages.read(name) for name in pages.namelist()}
    names = driver.find_element(By.ID, "download").get_attribute("download"), \
        driver.find_element(By.ID, "download-drcs").get_attribute("download")
    if got != {names[0]: fetched["vdt"], names[1]: fetched["drc"]}:
        fail(f"the archive holds {sorted(got)}, not the page and its .DRC file")


def check_reload(driver, wait, address):
    """The settings are the browser's: after a reload they are as left."""
    driver.find_element(By.ID, "window-width").send_keys(Keys.CONTROL, "a")
    driver.find_element(By.ID, "window-width").send_keys("20")
    options = driver.find_element(By.ID, "options")
    options.clear()
    options.send_keys("/OR- /D+")  # the mode typed goes to the mode list
    wait.until(lambda d: d.find_element(By.ID, "options").get_attribute("value") == "/OR-")
    time.sleep(1)
    saved = driver.execute_script("return localStorage.getItem('miralux-studio-settings')")
    driver.get(address)
    got = [driver.find_element(By.ID, i).get_attribute("value") for i in ("mode", "options", "window-width")]
    if got != ["drcs", "/OR-", "20"]:
        fail(f"after a reload the settings are {got} (kept: {saved})")


def check_login(driver, wait, address):
    """Opened without its token, the studio asks for it; given, the browser
    keeps it in the studio's cookie, and the bare address opens the page."""
    bare = address.split("?")[0]
    driver.delete_all_cookies()
    driver.get(bare)
    if not driver.find_elements(By.ID, "token"):
        fail("the address without its token shows no login")
    driver.save_screenshot(driver_screenshot_path(driver, "login"))
    driver.find_element(By.ID, "token").send_keys(re.search(r"token=([0-9a-f]{32})", address).group(1), Keys.ENTER)
    wait.until(lambda d: d.find_elements(By.ID, "preview"))
    driver.get(bare)
    if not driver.find_elements(By.ID, "preview"):
        fail("after the login, the bare address does not open the studio")


def main():
    parser = argparse.ArgumentParser()
    for name in ("studio", "miralux", "viewer", "sim", "sample", "screenshot"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    SCREENSHOT_BASE.append(os.path.abspath(args.screenshot)[:-4])
    for name in ("studio", "miralux", "viewer", "sim", "sample", "screenshot"):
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

        # Before there is a page, nothing can be downloaded, by a click or by Enter.
        for link in ("download", "save-settings"):
            if driver.find_element(By.ID, link).get_attribute("href"):
                fail(f"#{link} can be followed before there is a page")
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
        token = re.search(r"token=([0-9a-f]{32})", address).group(1)
        fetch = urllib.request.Request(preview.get_attribute("src"), headers={"X-Miralux-Token": token})
        with urllib.request.urlopen(fetch) as answer:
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

        check_network_send(driver, wait, work, args.sim, page)
        check_controls(driver, wait)
        check_layouts(driver, args.screenshot)
        check_failure(driver, wait, work)
        check_mt3(driver, wait, work, args.viewer)
        check_colour(driver, wait, work, args.viewer)
        check_reload(driver, wait, address)
        check_login(driver, wait, address)
        print("browser test passed; screenshots beside " + args.screenshot)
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
