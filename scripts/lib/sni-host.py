#!/usr/bin/python3
"""A small StatusNotifier host on the session bus, for checking tray icons.

  sni-host.py serve            owns org.kde.StatusNotifierWatcher, says it has a
                               host, and prints "registered SERVICE PATH" for
                               each item that registers (flushed at once)
  sni-host.py show SERVICE PATH
                               the item's properties as JSON (pictures by size)
                               and the labels of its menu
  sni-host.py activate SERVICE PATH
                               a click on the item (Activate at 0,0)

Needs python3-dbus and python3-gi (the GLib main loop).
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
PROPS = "org.freedesktop.DBus.Properties"

INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names its bus name, or only its object path on the sender's.
        if service.startswith("/"):
            name, path = sender, service
        else:
            name, path = service, "/StatusNotifierItem"
        self.items.append(name + path)
        print("registered", name, path, flush=True)
        self.StatusNotifierItemRegistered(name + path)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()

    # Qt reads the watcher's properties through an introspected interface.
    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):
        return INTROSPECTION


def serve():
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    print("watcher ready", flush=True)
    GLib.MainLoop().run()
    del watcher, name


def menu_labels(bus, service, path):
    menu = bus.get_object(service, path)
    _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                               dbus_interface="com.canonical.dbusmenu")
    labels = []

    def walk(node):
        _, props, children = node
        if props.get("type") != "separator" and "label" in props:
            labels.append(str(props["label"]))
        for child in children:
            walk(child)

    walk(layout)
    return labels


def show(service, path):
    bus = dbus.SessionBus()
    item = bus.get_object(service, path)
    props = item.GetAll(ITEM, dbus_interface=PROPS)
    out = {}
    for key in ("Id", "Title", "Status", "IconName", "Category"):
        out[key] = str(props.get(key, ""))
    out["IconPixmapSizes"] = ["%dx%d" % (int(w), int(h)) for w, h, _ in props.get("IconPixmap", [])]
    tip = props.get("ToolTip")
    out["ToolTipTitle"] = str(tip[2]) if tip else ""
    menu = props.get("Menu")
    out["Menu"] = menu_labels(bus, service, menu) if menu else []
    print(json.dumps(out))


def activate(service, path):
    bus = dbus.SessionBus()
    bus.get_object(service, path).Activate(dbus.Int32(0), dbus.Int32(0), dbus_interface=ITEM)


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "serve":
        serve()
    elif command == "show" and len(sys.argv) == 4:
        show(sys.argv[2], sys.argv[3])
    elif command == "activate" and len(sys.argv) == 4:
        activate(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
