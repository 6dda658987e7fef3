#!/usr/bin/python3
"""A screen reader's view of Velmora, through AT-SPI (pyatspi), for the tests.

    atspi_client.py wait-app                  until Velmora is on the accessibility bus
    atspi_client.py wait-gone                 until no Velmora is on the accessibility bus
    atspi_client.py tree                      every object: depth, role, name, value, states
    atspi_client.py set NAME VALUE            sets the value of the control named NAME
    atspi_client.py press NAME [ACTION]       does the control's action ("click" by default)
    atspi_client.py text NAME                 the text of the object named NAME
    atspi_client.py wait ROLE NAME            until a showing object of that role and name exists
    atspi_client.py listen SECONDS EVENT...   prints the events that arrive, one a line

Names are matched exactly; the first object in tree order wins. Exits 1 with a message on
standard error when what was asked for is not there.
"""
import sys
import time

import pyatspi


def fail(message):
    print("atspi_client: " + message, file=sys.stderr)
    sys.exit(1)


def velmora():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Velmora":
            return app
    return None


def walk(obj, depth=0):
    yield depth, obj
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def value_of(obj):
    try:
        value = obj.queryValue()
    except NotImplementedError:
        return ""
    return "%g [%g..%g/%g]" % (value.currentValue, value.minimumValue, value.maximumValue,
                               value.minimumIncrement)


def find(name, role=None):
    # A busy machine can make a call time out now and then: the application is looked for again.
    app = until(velmora, "Velmora on the accessibility bus")
    for _, obj in walk(app):
        if obj.name == name and (role is None or obj.getRoleName() == role):
            return obj
    return None


def until(condition, what, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    fail("waited %g s for %s" % (seconds, what))


def main(args):
    command = args[0] if args else ""
    if command == "wait-app":
        until(velmora, "Velmora on the accessibility bus")
    elif command == "wait-gone":
        until(lambda: velmora() is None, "Velmora to leave the accessibility bus")
    elif command == "tree":
        app = until(velmora, "Velmora on the accessibility bus")
        for depth, obj in walk(app):
            states = sorted(pyatspi.stateToString(s) for s in obj.getState().getStates())
            print("%d|%s|%s|%s|%s" % (depth, obj.getRoleName(), obj.name.replace("\n", " "),
                                      value_of(obj), " ".join(states)))
    elif command == "set":
        obj = find(args[1]) or fail("no control named %r" % args[1])
        obj.queryValue().currentValue = float(args[2])
    elif command == "press":
        obj = find(args[1]) or fail("no control named %r" % args[1])
        action = obj.queryAction()
        wanted = args[2] if len(args) > 2 else "click"
        names = [action.getName(i) for i in range(action.nActions)]
        if wanted not in names:
            fail("%r offers %s, not %r" % (args[1], names, wanted))
        action.doAction(names.index(wanted)) or fail("%r refused %r" % (args[1], wanted))
    elif command == "focus":
        obj = find(args[1]) or fail("no control named %r" % args[1])
        obj.queryComponent().grabFocus() or fail("%r did not take the focus" % args[1])
    elif command == "description":
        obj = find(args[1]) or fail("no object named %r" % args[1])
        print(obj.description)
    elif command == "text":
        obj = find(args[1]) or fail("no object named %r" % args[1])
        print(obj.queryText().getText(0, -1))
    elif command == "wait":
        def showing():
            obj = find(args[2], args[1])
            return obj is not None and obj.getState().contains(pyatspi.STATE_SHOWING)
        until(showing, "a showing %s named %r" % (args[1], args[2]))
    elif command == "listen":
        seconds = float(args[1])
        def show(event):
            try:
                print("%s|%s|%s|%d" % (event.type, event.source.getRoleName(), event.source.name,
                                       event.detail1), flush=True)
            except Exception:  # the source went while the event travelled: the program is ending
                pass
        for event in args[2:]:
            pyatspi.Registry.registerEventListener(show, event)
        print("listening", flush=True)
        pyatspi.Registry.start(asynchronous=True)
        import gi
        gi.require_version("GLib", "2.0")
        from gi.repository import GLib
        loop = GLib.MainLoop()
        GLib.timeout_add(int(seconds * 1000), loop.quit)
        loop.run()
    else:
        fail("unknown command %r" % command)


if __name__ == "__main__":
    main(sys.argv[1:])
