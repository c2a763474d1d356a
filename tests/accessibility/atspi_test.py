"""What a screen reader gets from the window, through the real AT-SPI bus.

Started by run-atspi-test inside its own X server and session bus. For
English and German: the seven commands are push buttons named by their
captions with a press action, the two boxes are named by their labels, the
viewport has a name, About pressed through its action opens its box, which
reads out its text, and Exit pressed through its action ends the program
after the farewell.
"""

import os
import subprocess
import sys
import time

import pyatspi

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


def wait_for(find, what, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(0.2)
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


for language, texts in LANGUAGES.items():
    try:
        run(language, texts)
    except AssertionError as error:
        failures.append(language + ": " + str(error))
        print("FAILED: " + language + ": " + str(error), file=sys.stderr)

if failures:
    sys.exit(1)
print("screen reader view checked: " + ", ".join(LANGUAGES))
