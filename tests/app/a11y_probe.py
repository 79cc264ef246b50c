#!/usr/bin/python3
"""Reads and operates the running tessaro through the accessibility bus, as a
screen reader does, and answers in JSON on standard output.

  a11y_probe.py tree                 every node: role, name, showing, depth
  a11y_probe.py menu CAPTION         opens the menu bar's menu, lists its items
  a11y_probe.py choose CAPTION ITEM  opens the menu and runs its item
  a11y_probe.py press ROLE NAME      the first showing node of that role and
                                     name performs its first action
  a11y_probe.py extents ROLE NAME    where that node is on the screen
  a11y_probe.py popup ROLE NAME      as press, then lists the popup menu that
                                     opens and closes it
Exit code 2 while the program is not on the bus yet.
"""
import json
import sys
import time

import pyatspi

INTERESTING_STATES = {
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_ENABLED: "enabled",
    pyatspi.STATE_CHECKABLE: "checkable",
    pyatspi.STATE_EXPANDED: "expanded",
    pyatspi.STATE_HAS_POPUP: "has popup",
    pyatspi.STATE_PRESSED: "pressed",
}


def states_of(node):
    states = node.getState().getStates()
    return sorted(v for k, v in INTERESTING_STATES.items() if k in states)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "tessaro":
            return app
    return None


def nodes(root, depth=0, out=None, max_children=500):
    out = [] if out is None else out
    try:
        out.append({
            "role": root.getRoleName(),
            "name": root.name,
            "depth": depth,
            "states": states_of(root),
        })
        count = root.childCount
    except Exception:  # a node that went away while we read
        return out
    for i in range(min(count, max_children)):
        child = root.getChildAtIndex(i)
        if child is not None:
            nodes(child, depth + 1, out)
    return out


def find(root, predicate):
    try:
        if predicate(root):
            return root
        count = root.childCount
    except Exception:
        return None
    for i in range(count):
        child = root.getChildAtIndex(i)
        if child is not None:
            found = find(child, predicate)
            if found is not None:
                return found
    return None


def caption(name):
    return name.split("\t")[0].replace("&", "")


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def escape():
    pyatspi.Registry.generateKeyboardEvent(0xFF1B, None, pyatspi.KEY_SYM)


def showing_popup(app):
    return find(app, lambda o: o.getRoleName() == "popup menu" and showing(o))


def wait(condition, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return False


def open_menu(app, title, choose=None):
    bar = find(app, lambda o: o.getRoleName() == "menu bar")
    # The bar's own items only: a menu may hold an item of the same caption.
    item = None
    for i in range(bar.childCount if bar else 0):
        child = bar.getChildAtIndex(i)
        if child is not None and caption(child.name) == title:
            item = child
    if item is None:
        return {"error": "no menu " + title}

    # A menu left open by an earlier call would take the key presses.
    def closed():
        if showing_popup(app) is None:
            return True
        escape()
        return False

    if not wait(closed):
        return {"error": "a menu stays open"}

    def popup_of():
        # A menu bar's menu is the title's child, or a popup window of its own.
        popup = item.getChildAtIndex(0) if item.childCount else None
        if popup is not None and showing(popup):
            return popup
        return showing_popup(app)

    def read():
        popup = popup_of()
        if popup is None:
            return []
        out = []
        for i in range(popup.childCount):
            child = popup.getChildAtIndex(i)
            if child is not None:
                out.append({"role": child.getRoleName(), "name": child.name,
                            "states": states_of(child)})
        return out

    items = []

    def filled():
        # Menus fill themselves when they open: wait for real items.
        nonlocal items
        items = read()
        return items and not any(i["name"] == "<empty>" for i in items)

    item.queryAction().doAction(0)
    if not wait(filled, 5):
        item.queryAction().doAction(0)  # an open that raced a closing menu
        wait(filled, 5)
    title_states = states_of(item)
    if choose is not None:
        popup = popup_of()
        for i in range(popup.childCount if popup else 0):
            child = popup.getChildAtIndex(i)
            if child is not None and caption(child.name) == choose:
                child.queryAction().doAction(0)
                return {"items": items, "title": title_states}
        escape()
        return {"error": "no item %r in %s" % (choose, title)}
    escape()
    wait(lambda: showing_popup(app) is None, 5)
    return {"items": items, "title": title_states}


def press(app, role, name):
    node = find(app, lambda o: o.getRoleName() == role and caption(o.name) == name and showing(o))
    if node is None:
        return {"error": "no showing %s %r" % (role, name)}
    node.queryAction().doAction(0)
    return {"ok": True}


def press_for_popup(app, role, name):
    node = find(app, lambda o: o.getRoleName() == role and caption(o.name) == name and showing(o))
    if node is None:
        return {"error": "no showing %s %r" % (role, name)}
    node.queryAction().doAction(0)
    popup = None

    def opened():
        # The menu is the button's child, or a popup window of its own.
        nonlocal popup
        popup = node.getChildAtIndex(0) if node.childCount else None
        if popup is None or not showing(popup):
            popup = showing_popup(app)
        return popup is not None and popup.childCount > 0

    if not wait(opened, 5):
        return {"error": "%r opens no menu" % name}
    items = []
    for i in range(popup.childCount):
        child = popup.getChildAtIndex(i)
        if child is not None:
            items.append({"role": child.getRoleName(), "name": child.name,
                          "states": states_of(child)})
    escape()
    wait(lambda: showing_popup(app) is None, 5)
    return {"items": items}


def extents(app, role, name):
    node = find(app, lambda o: o.getRoleName() == role and caption(o.name) == name and showing(o))
    if node is None:
        return {"error": "no showing %s %r" % (role, name)}
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return {"x": box.x, "y": box.y, "width": box.width, "height": box.height}


def main(argv):
    app = application()
    if app is None:
        print(json.dumps({"error": "tessaro is not on the accessibility bus"}))
        return 2
    if argv[1] == "tree":
        answer = {"nodes": nodes(app)}
    elif argv[1] == "menu":
        answer = open_menu(app, argv[2])
    elif argv[1] == "choose":
        answer = open_menu(app, argv[2], argv[3])
    elif argv[1] == "press":
        answer = press(app, argv[2], argv[3])
    elif argv[1] == "extents":
        answer = extents(app, argv[2], argv[3])
    elif argv[1] == "popup":
        answer = press_for_popup(app, argv[2], argv[3])
    else:
        answer = {"error": "unknown command " + argv[1]}
    print(json.dumps(answer))
    return 1 if "error" in answer else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
