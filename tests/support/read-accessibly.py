#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the running window over the accessibility bus, as a screen reader does, and prints
# one line per thing heard; exits 1 where something is missing. Run by accessibility-bus.sh.
import sys

import pyatspi
from gi.repository import GLib


def find(node, wanted, depth=0):
    if node is None or depth > 40:
        return None
    if wanted(node):
        return node
    for child in node:
        found = find(child, wanted, depth + 1)
        if found is not None:
            return found
    return None


def application(name, tries=100):
    for _ in range(tries):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        GLib.usleep(100000)
    return None


def states(node):
    return node.getState()


def press(node):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) in ("Press", "press"):
            actions.doAction(i)
            return True
    return False


def main():
    app = application("batch-converter")
    if app is None:
        print("no application batch-converter on the accessibility bus")
        return 1
    bar = find(app, lambda n: n.getRole() == pyatspi.ROLE_STATUS_BAR)
    status = bar and find(bar, lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name)
    if status is None:
        print("no status line with words")
        return 1
    print("status: " + status.name)

    toggle = find(app, lambda n: n.name == "Input options")
    if toggle is None:
        print("no Input options")
        return 1
    print("input options: %s, expandable %s, collapsed %s" % (
        toggle.getRoleName(), states(toggle).contains(pyatspi.STATE_EXPANDABLE),
        states(toggle).contains(pyatspi.STATE_COLLAPSED)))
    press(toggle)
    GLib.usleep(300000)
    print("input options pressed: expanded %s" % states(toggle).contains(pyatspi.STATE_EXPANDED))

    # Run, and what the status line says when the batch ends, as it is told.
    run = find(app, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "Run")
    heard = []

    def told(event):
        if event.source == status:
            heard.append(event.source.name)
            if "converted" in event.source.name:
                pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(told, "object:property-change:accessible-name")
    GLib.timeout_add(200, lambda: press(run) and False)
    GLib.timeout_add(20000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    for name in heard:
        print("heard: " + name)
    return 0


sys.exit(main())
