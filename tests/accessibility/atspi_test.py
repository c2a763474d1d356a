"""What a screen reader gets from the window, through the real AT-SPI bus.

Started by run-atspi-test inside its own X server and session bus. For
English and German: the seven commands are push buttons named by their
captions with a press action, the two boxes are named by their labels, the
viewport has a name, About pressed through its action opens its box, which
reads out its text, and Exit pressed through its action ends the program
after the farewell.

Then, in English, with a picture named on the command line and the keys
typed by xdotool as a user would: the window is a frame whose children all
have names (decoration is left out); the viewport is an image named by the
picture and its size, described by its keys, and its name follows the zoom;
the capacity after the load and the length once typing pauses are
announced; Alt+P and Alt+T reach the boxes; the eye is a tab stop that
Space toggles; a password typed with the eye off and on sends no event,
and answers no query, that holds one of its characters; Ctrl+Z after an
UnHide brings the text back; keypad Enter runs the focused command.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

from fixtures import write_bmp

PROGRAM = sys.argv[1]

LANGUAGES = {
    "C.UTF-8": {
        "buttons": ["Hide", "UnHide", "Load Picture", "Save Picture As", "About", "Exit", "Clear Fields"],
        "password": "Password :",
        "message": "Text  :",
        "viewport": "Picture",
        "toggle": "Show password",
        "about": "About !",
        "about_text": "QUARROW ! can hide a message in any picture.",
        "farewell": "Quarrow !",
        "ok": "OK",
    },
    "de_DE.UTF-8": {
        "buttons": ["Verstecken", "Aufdecken", "Bild laden", "Speichern unter", "Über", "Beenden", "Felder leeren"],
        "password": "Passwort :",
        "message": "Text  :",
        "viewport": "Bild",
        "toggle": "Passwort zeigen",
        "about": "Über !",
        "about_text": "QUARROW ! kann in jedem Bild eine Nachricht verstecken.",
        "farewell": "Quarrow !",
        "ok": "OK",
    },
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)


def pump():
    """Delivers the bus events that have come in to the listeners."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(find, what, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        try:
            found = find()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def descendants(node, role=None):
    found = []
    stack = [node]
    while stack:
        current = stack.pop()
        for i in range(current.childCount):
            child = current.getChildAtIndex(i)
            if child is None:
                continue
            if role is None or child.getRole() == role:
                found.append(child)
            stack.append(child)
    return found


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window_named(app, name):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == name:
            return window
    return None


def press(node):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i).lower() == "press":
            actions.doAction(i)
            return
    raise AssertionError("no press action on " + node.name)


def button_named(node, name):
    for button in descendants(node, pyatspi.ROLE_PUSH_BUTTON):
        if button.name == name:
            return button
    return None


def run(language, texts):
    environment = dict(os.environ)
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        environment.pop(name, None)
    environment.update(LANG=language, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = subprocess.Popen([PROGRAM], env=environment)
    try:
        app = wait_for(lambda: application(process.pid), "the program on the bus")
        form = wait_for(lambda: window_named(app, app.getChildAtIndex(0).name) if app.childCount else None,
                        "the window")
        where = language + ": "

        buttons = wait_for(lambda: [b for b in descendants(form, pyatspi.ROLE_PUSH_BUTTON)
                                    if b.name in texts["buttons"]], "the commands")
        names = sorted(b.name for b in buttons)
        check(names == sorted(texts["buttons"]), where + "seven commands as push buttons, got %s" % names)
        for button in buttons:
            actions = button.queryAction()
            action_names = [actions.getName(i).lower() for i in range(actions.nActions)]
            check("press" in action_names, where + button.name + " has a press action, got %s" % action_names)
            check(button.getState().contains(pyatspi.STATE_FOCUSABLE), where + button.name + " is focusable")

        fields = {f.name: f for f in descendants(form) if f.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT,
                                                                           pyatspi.ROLE_ENTRY)}
        check(texts["password"] in fields, where + "the password box is named %r, got %s" % (texts["password"],
                                                                                          sorted(fields)))
        check(texts["message"] in fields, where + "the message box is named %r, got %s" % (texts["message"],
                                                                                        sorted(fields)))
        if texts["password"] in fields:
            check(fields[texts["password"]].getRole() == pyatspi.ROLE_PASSWORD_TEXT,
                  where + "the password box is a password text")
        check(any(n.name == texts["viewport"] for n in descendants(form)), where + "the viewport is named")
        toggles = [n for n in descendants(form) if n.name == texts["toggle"]]
        check(len(toggles) == 1, where + "the eye toggle is named, got %s" % sorted(
            "%s/%s" % (n.getRoleName(), n.name) for n in descendants(form) if n.name))

        press(next(b for b in buttons if b.name == texts["buttons"][4]))
        about = wait_for(lambda: window_named(app, texts["about"]), "the About box")
        labels = [n.name for n in descendants(about) if n.getRole() == pyatspi.ROLE_LABEL]
        text = about.description + " " + " ".join(labels)
        check(texts["about_text"] in text, where + "the About box reads out its text, got %r" % text)
        press(wait_for(lambda: button_named(about, texts["ok"]), "the About box's OK"))
        wait_for(lambda: window_named(app, texts["about"]) is None, "the About box to close")

        press(next(b for b in buttons if b.name == texts["buttons"][5]))
        farewell = wait_for(lambda: window_named(app, texts["farewell"]), "the farewell box")
        press(wait_for(lambda: button_named(farewell, texts["ok"]), "the farewell box's OK"))
        check(process.wait(timeout=30) == 0, where + "Exit ends the program")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()



class Events:
    """Every event of the program's objects, as the bus delivers them."""

    def __init__(self):
        self.seen = []
        pyatspi.Registry.registerEventListener(self.record, "object:", "focus:", "window:")

    def record(self, event):
        try:
            source = event.source
            entry = (event.type, event.any_data, source.name, source.description, source.getRole(), event.detail1)
        except Exception:  # a source already gone
            entry = (event.type, event.any_data, "", "", None, event.detail1)
        self.seen.append(entry)

    def since(self, mark):
        return self.seen[mark:]

    def notifications(self, mark=0):
        """What was announced: the names of notifications shown."""
        return [name for t, _, name, _, role, shown in self.since(mark)
                if t == "object:state-changed:showing" and role == pyatspi.ROLE_NOTIFICATION and shown == 1]

    def notified(self, text, mark=0):
        return text in self.notifications(mark)

    def focused(self, role, mark=0):
        return any(t.startswith("focus") and r == role for t, _, _, _, r, _ in self.since(mark))

    def stop(self):
        pyatspi.Registry.deregisterEventListener(self.record, "object:", "focus:", "window:")


def strings_of(entry):
    """The texts an event carries: its data and its source's name and description."""
    kind, data, name, description, _, _ = entry
    found = [name or "", description or ""]
    if isinstance(data, str):
        found.append(data)
    elif data is not None:
        try:
            found.append(data.name)
        except Exception:
            found.append(str(data))
    return found


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60"] + list(names), check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)


def focus_window(pid):
    """Without a window manager nothing gets the keyboard: give it to the window."""
    found = subprocess.run(["xdotool", "search", "--pid", str(pid), "--onlyvisible", "--name", "Quarrow"],
                           capture_output=True, text=True).stdout.split()
    for window in found:
        subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL)
    return bool(found)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def focused_node(form):
    for node in [form] + descendants(form):
        try:
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                return node
        except Exception:
            pass
    return None


def run_keyboard_and_secrets():
    where = "keyboard: "
    folder = tempfile.mkdtemp()
    cover = os.path.join(folder, "cover.bmp")
    write_bmp(cover, 90, 60)
    capacity = "This picture can contain upto %d characters." % (90 * 60 // 3 - 22)
    events = Events()
    environment = dict(os.environ)
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        environment.pop(name, None)
    environment.update(LANG="C.UTF-8", QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = subprocess.Popen([PROGRAM, cover], env=environment)
    try:
        app = wait_for(lambda: application(process.pid), "the program on the bus")
        form = wait_for(lambda: app.getChildAtIndex(0) if app.childCount else None, "the window")
        wait_for(lambda: events.notified(capacity), "the capacity announced after the load")

        check(form.getRole() == pyatspi.ROLE_FRAME, where + "the window is a frame, got " + form.getRoleName())
        unnamed = ["%s" % c.getRoleName() for c in (form.getChildAtIndex(i) for i in range(form.childCount))
                   if c is not None and not c.name and c.getRole() != pyatspi.ROLE_NOTIFICATION]
        check(not unnamed, where + "every part of the window has a name, unnamed: %s" % unnamed)
        images = descendants(form, pyatspi.ROLE_IMAGE)
        check(len(images) == 1, where + "the viewport is one image, got %d" % len(images))
        viewport = images[0]
        check(viewport.name == "Picture cover.bmp, 90 x 60 pixels", where + "the viewport's name, got %r" % viewport.name)
        check("Ctrl+Plus" in viewport.description, where + "the viewport describes its keys")
        check(viewport.getState().contains(pyatspi.STATE_FOCUSABLE), where + "the viewport is focusable")
        check([n.name for n in descendants(form, pyatspi.ROLE_PROGRESS_BAR)] == ["Progress"],
              where + "the progress bar is named")

        wait_for(lambda: focus_window(process.pid), "the window to take the keyboard")
        password = wait_for(lambda: descendants(form, pyatspi.ROLE_PASSWORD_TEXT)[0], "the password box")
        message = next(n for n in descendants(form, pyatspi.ROLE_TEXT) if n.name == "Text  :")

        # The password, typed with the eye off, then on.
        mark = len(events.seen)
        keys("alt+p")
        wait_for(lambda: events.focused(pyatspi.ROLE_PASSWORD_TEXT, mark), "Alt+P to reach the password box")
        secret_start = "\u00a7\u00a4qZ"
        type_text(secret_start)
        wait_for(lambda: password.queryText().characterCount == 4, "the first part of the password")
        mark = len(events.seen)
        keys("Tab")
        eye = wait_for(lambda: focused_node(form) if events.focused(pyatspi.ROLE_CHECK_BOX, mark) else None,
                       "Tab to reach the eye")
        check(eye.name == "Show password", where + "the eye follows the password box, got %r" % eye.name)
        keys("space")
        wait_for(lambda: eye.name == "Hide password", "Space to show the password")
        keys("shift+Tab", "End")
        wait_for(lambda: focused_node(form) == password, "the password box again")
        type_text("\u00b6\u00ff")
        wait_for(lambda: password.queryText().characterCount == 6, "the rest of the password")
        # Letters that nothing else in the window holds, and a pair of plain ones.
        secret = set("\u00a7\u00a4\u00b6\u00ff")
        leaks = [e[0] for e in events.seen if any(secret & set(s) or "qZ" in s for s in strings_of(e))]
        check(not leaks, where + "no event carries a character of the password, got %s" % leaks)
        answers = [text_of(password), password.name, password.description]
        check(not any(secret & set(a) or "qZ" in a for a in answers),
              where + "the box answers no character of the password")
        check(len(set(text_of(password))) == 1, where + "the box answers masks, got %r" % text_of(password))

        # The length, once typing pauses; Ctrl+Z after UnHide.
        mark = len(events.seen)
        keys("alt+t")
        wait_for(lambda: events.focused(pyatspi.ROLE_TEXT, mark), "Alt+T to reach the message box")
        type_text("abc")
        wait_for(lambda: events.notified("Text Length : 3", mark), "the length announced at a pause")
        lengths = [n for n in events.notifications(mark) if n.startswith("Text Length")]
        check(lengths == ["Text Length : 3"], where + "one length announced, not one a key: %s" % lengths)
        keys("ctrl+shift+h")
        box = wait_for(lambda: window_named(app, "Quarrow !"), "UnHide's box")
        check(text_of(message) == "", where + "UnHide emptied the box")
        press(wait_for(lambda: button_named(box, "OK"), "the box's OK"))
        wait_for(lambda: window_named(app, "Quarrow !") is None, "the box to close")
        wait_for(lambda: focus_window(process.pid), "the window to take the keyboard again")
        keys("alt+t", "ctrl+z")
        wait_for(lambda: text_of(message) == "abc", "Ctrl+Z to bring the text back after UnHide")

        # The viewport: a tab stop after the message box, its name follows the zoom.
        mark = len(events.seen)
        keys("Tab")
        wait_for(lambda: events.focused(pyatspi.ROLE_IMAGE, mark), "Tab to reach the viewport")
        keys("ctrl+plus")
        wait_for(lambda: viewport.name == "Picture cover.bmp, 90 x 60 pixels, zoom 150 %", "the zoom in the name")
        keys("ctrl+0")
        wait_for(lambda: viewport.name == "Picture cover.bmp, 90 x 60 pixels", "the name at actual size")

        # Keypad Enter on a focused command.
        about = button_named(form, "About")
        about.queryComponent().grabFocus()
        wait_for(lambda: focused_node(form) == about, "the focus on About")
        keys("KP_Enter")
        about_box = wait_for(lambda: window_named(app, "About !"), "keypad Enter to run About")
        press(wait_for(lambda: button_named(about_box, "OK"), "the About box's OK"))
        wait_for(lambda: window_named(app, "About !") is None, "the About box to close")

        press(button_named(form, "Exit"))
        farewell = wait_for(lambda: window_named(app, "Quarrow !"), "the farewell box")
        press(wait_for(lambda: button_named(farewell, "OK"), "the farewell box's OK"))
        check(process.wait(timeout=30) == 0, where + "Exit ends the program")
    finally:
        events.stop()
        if process.poll() is None:
            process.kill()
            process.wait()


for language, texts in LANGUAGES.items():
    try:
        run(language, texts)
    except AssertionError as error:
        failures.append(language + ": " + str(error))
        print("FAILED: " + language + ": " + str(error), file=sys.stderr)
try:
    run_keyboard_and_secrets()
except AssertionError as error:
    failures.append("keyboard: " + str(error))
    print("FAILED: keyboard: " + str(error), file=sys.stderr)

if failures:
    sys.exit(1)
print("screen reader view checked: " + ", ".join(LANGUAGES) + ", keyboard and secrets")
