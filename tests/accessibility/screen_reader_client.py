#!/usr/bin/python3
"""A screen reader's side of the accessibility tests: an AT-SPI client (pyatspi) that finds the
program by name and prints what it reads, one record a line, fields separated by tabs.

  tree APP                 every object: depth, role, name, states, screen extents, the name
                           of what labels it, its text (text objects), its actions, its
                           description, the name of what it labels
  apps                     the names of the applications on the desktop
  press APP BUTTON FIELD.. runs the button's "click" action, waits for a text-changed insert
                           event on each field, prints each event, then each field's text
  focus APP FIELD COUNT    puts the focus on FIELD, prints "listening", then the name of each
                           object that gets the focus, until COUNT focus events came
  click APP BUTTON         runs the "click" action of the push button named BUTTON in any of the
                           application's windows (a message box's too)
  edits APP FIELD COUNT    prints "listening", then each text-changed event of FIELD (insert or
                           delete, offset, length, text) until COUNT came
  out-of-range APP         asks the frame for children past its end and before its start
  set-text APP FIELD TEXT  sets the field's text through the editable text interface, then
                           prints what the text interface reads back
  insert APP FIELD POSITION LENGTH TEXT
                           inserts TEXT at POSITION claiming LENGTH through the editable text
                           interface, then prints what the text interface reads back
  select APP FIELD START END
                           selects START to END through the text interface, then prints the
                           selections it reads back (count, then each one's range and text)
TEXT takes Python's escapes (\\n, \\x01, \\u00e9); "repeat:C:N" stands for N times C.
Exits 1 when something expected does not come within the deadline."""
import sys
import time

import pyatspi
from gi.repository import GLib

DEADLINE_S = 20


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end:
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.05)
    print(f"no application named {name!r}", file=sys.stderr)
    sys.exit(1)


def frame_of(app):
    for child in app:
        if child.getRole() == pyatspi.ROLE_FRAME:
            return child
    print("the application has no frame", file=sys.stderr)
    sys.exit(1)


def find_named(app, name):
    for child in frame_of(app):
        if child.name == name:
            return child
    print(f"no object named {name!r}", file=sys.stderr)
    sys.exit(1)


def describe(obj, depth):
    states = ",".join(sorted(pyatspi.stateToString(s) for s in obj.getState().getStates()))
    try:
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        extents = f"{box.x},{box.y},{box.width},{box.height}"
    except NotImplementedError:
        extents = ""
    labelled_by = ""
    label_for = ""
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labelled_by = relation.getTarget(0).name
        if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
            label_for = relation.getTarget(0).name
    try:
        text = obj.queryText()
        contents = text.getText(0, -1) + "|caret=" + str(text.caretOffset)
    except NotImplementedError:
        contents = ""
    actions = ""
    try:
        action = obj.queryAction()
        actions = ",".join(action.getName(i) for i in range(action.nActions))
    except NotImplementedError:
        pass
    # One record a line: a line break in a text is written as \n.
    print("\t".join(field.replace("\n", "\\n") for field in [
        str(depth), obj.getRoleName(), obj.name, states, extents, labelled_by, contents, actions,
        obj.description, label_for]))
    for child in obj:
        describe(child, depth + 1)


def run_loop_until(done, seconds):
    """Serves events until done() holds or the time is up; True when done."""
    end = time.monotonic() + seconds

    def check():
        if done() or time.monotonic() > end:
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(20, check)
    pyatspi.Registry.start()
    return done()


def press(app_name, button_name, field_names):
    app = find_app(app_name)
    button = find_named(app, button_name)
    fields = [find_named(app, name) for name in field_names]
    inserted = {}

    def on_insert(event):
        name = event.source.name
        if name in field_names and name not in inserted:
            inserted[name] = event.any_data
            print(f"text-changed:insert\t{name}\t{event.detail1}\t{event.detail2}\t{event.any_data}",
                  flush=True)

    pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")
    action = button.queryAction()
    if action.getName(0) != "click" or not action.doAction(0):
        print("the click action failed", file=sys.stderr)
        sys.exit(1)
    if not run_loop_until(lambda: len(inserted) == len(fields), DEADLINE_S):
        print(f"text-changed events came for {sorted(inserted)} only", file=sys.stderr)
        sys.exit(1)
    for field in fields:
        text = field.queryText()
        print(f"text\t{field.name}\t{text.getText(0, -1)}\t{text.characterCount}")


def focus(app_name, start_name, count):
    """The bridge hooks its events up only once it hears that a client listens: the client
    moves the focus itself until it hears an event (events are sent as they happen, never
    late), then onto the start field, so every focus change after "listening" is heard."""
    app = find_app(app_name)
    heard = []

    listening = [False]

    def on_focus(event):
        if event.detail1 == 1:
            heard.append(event.source.name)
            if listening[0]:
                print(f"focused\t{event.source.name}", flush=True)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    fields = [child for child in frame_of(app) if child.getRole() == pyatspi.ROLE_TEXT]
    start = find_named(app, start_name)
    end = time.monotonic() + DEADLINE_S
    turn = 0
    while not heard or heard[-1] != start_name:
        if time.monotonic() > end:
            print(f"no focus event came for {start_name}; heard {heard}", file=sys.stderr)
            sys.exit(1)
        target = start if heard else fields[turn % len(fields)]
        if target.name == start_name and not heard:
            target = fields[(turn + 1) % len(fields)]
        target.queryComponent().grabFocus()
        turn += 1
        run_loop_until(lambda: bool(heard) and heard[-1] == target.name, 0.2)
    del heard[:]
    listening[0] = True
    print("listening", flush=True)
    if not run_loop_until(lambda: len(heard) >= count, DEADLINE_S):
        print(f"heard only {heard}", file=sys.stderr)
        sys.exit(1)


def click(app_name, button_name):
    app = find_app(app_name)
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end:
        for window in app:
            for child in window:
                if child.getRole() == pyatspi.ROLE_PUSH_BUTTON and child.name == button_name:
                    # The window may be gone as soon as the action has run.
                    record = f"clicked\t{window.getRoleName()}\t{window.name}"
                    if child.queryAction().doAction(0):
                        print(record)
                        return
        time.sleep(0.05)
    print(f"no push button named {button_name!r}", file=sys.stderr)
    sys.exit(1)


def select(app_name, field_name, start, end):
    text = find_named(find_app(app_name), field_name).queryText()
    text.setSelection(0, int(start), int(end))
    print(f"selections\t{text.getNSelections()}")
    for number in range(text.getNSelections()):
        first, last = text.getSelection(number)
        print(f"selection\t{first}\t{last}\t{text.getText(first, last)}")


def edits(app_name, field_name, count):
    field = find_named(find_app(app_name), field_name)
    heard = []

    def on_change(event):
        if event.source.name == field.name:
            kind = event.type.split(":")[-1]
            heard.append(kind)
            print(f"{kind}\t{event.detail1}\t{event.detail2}\t{event.any_data}", flush=True)

    pyatspi.Registry.registerEventListener(on_change, "object:text-changed")
    # The bridge sends events only once it knows a client listens: a round trip through it first.
    field.queryText().getText(0, -1)
    print("listening", flush=True)
    if not run_loop_until(lambda: len(heard) >= count, DEADLINE_S):
        print(f"heard only {heard}", file=sys.stderr)
        sys.exit(1)


def out_of_range(app_name):
    frame = frame_of(find_app(app_name))
    count = frame.childCount
    for index in (count, count + 100, -1):
        try:
            child = frame.getChildAtIndex(index)
        except Exception as error:  # the bridge may answer with an error: that is no child
            child = None
            print(f"child\t{index}\terror\t{type(error).__name__}")
            continue
        print(f"child\t{index}\t{'none' if child is None else child.name}")
    print(f"count\t{frame.childCount}\tname\t{frame.name}")


def text_of(argument):
    if argument.startswith("repeat:"):
        _, character, count = argument.split(":")
        return character * int(count)
    return argument.encode("latin-1", "backslashreplace").decode("unicode_escape")


def set_text(app_name, field_name, text):
    field = find_named(find_app(app_name), field_name)
    if not field.queryEditableText().setTextContents(text_of(text)):
        print("setTextContents failed", file=sys.stderr)
        sys.exit(1)
    print(f"text\t{field.queryText().getText(0, -1)}")


def insert(app_name, field_name, position, length, text):
    field = find_named(find_app(app_name), field_name)
    field.queryEditableText().insertText(int(position), text_of(text), int(length))
    print(f"text\t{field.queryText().getText(0, -1)}")


def main():
    command = sys.argv[1]
    if command == "tree":
        describe(find_app(sys.argv[2]), 0)
    elif command == "apps":
        print("\n".join(app.name for app in pyatspi.Registry.getDesktop(0) if app is not None))
    elif command == "press":
        press(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif command == "focus":
        focus(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif command == "set-text":
        set_text(sys.argv[2], sys.argv[3], sys.argv[4])
    elif command == "edits":
        edits(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif command == "select":
        select(*sys.argv[2:6])
    elif command == "click":
        click(sys.argv[2], sys.argv[3])
    elif command == "insert":
        insert(*sys.argv[2:7])
    elif command == "out-of-range":
        out_of_range(sys.argv[2])
    else:
        sys.exit(2)


if __name__ == "__main__":
    main()
