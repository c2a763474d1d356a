"""What the Orca screen reader says about the window, read from its debug log.

Started by run-atspi-test inside its own X server and session bus, after
atspi_test.py has checked the same over the bus by itself. Orca runs
headless with its speech going nowhere: its debug log records each text it
would speak ("SPEECH OUTPUT"). With a picture named on the command line:
the capacity after the load is spoken; Tab from the message box reaches
the viewport, spoken as an image with the picture's name and size and its
keys; a zoom is spoken with the new zoom; Alt+P reaches the password box,
and nothing typed there is spoken, only masks. Exits 77 (skipped) when Orca is
not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from fixtures import write_bmp

PROGRAM = sys.argv[1]
if shutil.which("orca") is None or shutil.which("speech-dispatcher") is None:
    print("orca or speech-dispatcher missing: run scripts/install-deps --with-test-tools", file=sys.stderr)
    sys.exit(77)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)



class Speech:
    """The texts Orca has spoken so far, from its debug log."""

    def __init__(self, log):
        self.log = log

    def lines(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return [line.split("SPEECH OUTPUT: ", 1)[1].strip() for line in f if "SPEECH OUTPUT: " in line]
        except FileNotFoundError:
            return []

    def wait(self, what, contains, since=0, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            spoken = self.lines()[since:]
            if any(all(part in line for part in contains) for line in spoken):
                return True
            time.sleep(0.1)
        check(False, "Orca did not say %s (%s); it said: %s" % (what, contains, self.lines()[since:]))
        return False


def masks(lines):
    """The lines that are one sign only: a key echo or a character read."""
    found = []
    for line in lines:
        if line.startswith("'") and line.find("'", 1) == 2:
            found.append(line[1])
    return found


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "100"] + list(names), check=True)


work = tempfile.mkdtemp()
home = os.path.join(work, "home")
settings = os.path.join(home, "orca")
os.makedirs(settings)
log = os.path.join(work, "orca.debug")
speech = Speech(log)
# Orca writes its debug log through a buffer: its customizations, read as it
# starts, make it write each line at once, so that the log can be followed.
with open(os.path.join(settings, "orca-customizations.py"), "w") as f:
    f.write("import orca.debug\n"
            "if orca.debug.debugFile is not None:\n"
            "    orca.debug.debugFile.reconfigure(line_buffering=True)\n")
# A speech server of this session's own, whose one voice speaks to no
# device (libao's null driver): Orca gives up speaking without one.
speechd = os.path.join(work, "speechd")
os.makedirs(speechd)
with open(os.path.join(speechd, "speechd.conf"), "w") as f:
    f.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "libao"\n')
with open(os.path.join(home, ".libao"), "w") as f:
    f.write("default_driver=null\n")
# GTK_USE_PORTAL: without it Orca's toolkit waits on a desktop portal that
# this session bus does not have, and Orca never starts.
environment = dict(os.environ, HOME=home, GTK_USE_PORTAL="0")
socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
server = subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", speechd,
                           "--log-dir", work], env=environment,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
deadline = time.monotonic() + 30
while not os.path.exists(socket) and server.poll() is None and time.monotonic() < deadline:
    time.sleep(0.05)
if not os.path.exists(socket):
    print("the speech server did not start", file=sys.stderr)
    sys.exit(1)
# No braille: its library may wait for a display server that is not there.
orca = subprocess.Popen(["orca", "--debug-file=" + log, "-u", settings, "-d", "braille",
                         "-d", "braille-monitor"], env=environment,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
program = None
try:
    if speech.wait("that it is on", ["Screen reader on."]):
        cover = os.path.join(work, "cover.bmp")
        write_bmp(cover, 90, 60)
        program_environment = dict(os.environ)
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            program_environment.pop(name, None)
        program_environment.update(LANG="C.UTF-8", QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        program = subprocess.Popen([PROGRAM, cover], env=program_environment)
        speech.wait("the capacity after the load", ["This picture can contain upto 1778 characters."])
        # Without a window manager nothing gets the keyboard: give it to the window.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--pid", str(program.pid), "--onlyvisible", "--name",
                                    "Quarrow"], capture_output=True, text=True).stdout.split()
            if found:
                for window in found:
                    subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
                break
            time.sleep(0.1)
        speech.wait("the message box, where the focus starts", ["Text  :"])
        mark = len(speech.lines())
        keys("Tab")
        speech.wait("the viewport as an image with its name", ["Picture cover.bmp, 90 x 60 pixels", "image"], mark)
        speech.wait("the viewport's keys", ["Arrow keys, Page Up, Page Down, Home and End scroll the picture."], mark)
        mark = len(speech.lines())
        keys("ctrl+plus")
        speech.wait("the new zoom", ["Picture cover.bmp, 90 x 60 pixels, zoom 150 %"], mark)
        # The password box by its Alt key; what is typed there is never spoken.
        mark = len(speech.lines())
        keys("alt+p")
        speech.wait("the password box", ["Password :", "password text"], mark)
        subprocess.run(["xdotool", "type", "--delay", "100", "qZ\u00b6w"], check=True)
        keys("Left")
        # Four keys echoed and the character at the cursor: five masks, all
        # the same sign, never a letter.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and len(masks(speech.lines()[mark:])) < 5:
            time.sleep(0.1)
        spoken_masks = masks(speech.lines()[mark:])
        check(len(spoken_masks) >= 5 and len(set(spoken_masks)) == 1 and not spoken_masks[0].isalnum(),
              "Orca spoke each typed character and the one at the cursor as a mask, got %s" % speech.lines()[mark:])
        spoken = speech.lines()[mark:]
        leaks = [line for line in spoken if "qZ" in line or "\u00b6" in line or "pilcrow" in line
                 or line.lower().startswith(("'q'", "'z'", "'w'"))]
        check(not leaks, "Orca spoke a character of the password: %s" % leaks)
finally:
    if program is not None and program.poll() is None:
        program.kill()
        program.wait()
    orca.terminate()
    try:
        orca.wait(timeout=10)
    except subprocess.TimeoutExpired:
        orca.kill()
        orca.wait()
    server.terminate()
    server.wait()
    if failures:
        subprocess.run(["tail", "-n", "80", log], stdout=sys.stderr)
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit(1)
print("Orca speaks the window")
