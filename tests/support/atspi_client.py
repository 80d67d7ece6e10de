#!/usr/bin/python3
"""A small AT-SPI client, as a screen reader sees the applications of a session.

  atspi_client.py tree [--pid PID]
      prints the tree below the desktop (only the application of PID when given) as one
      JSON object: role, name, description, states, relations, text, actions, children.
  atspi_client.py act [--pid PID] ROLE NAME ACTION
      performs ACTION ("Press", "SetFocus", "Toggle") of the first showing element of ROLE
      ("push button") named NAME, as a screen reader's command does; fails when there is none.
  atspi_client.py events SECONDS [--pid PID] [EVENT-TYPE...]
      prints "ready" once it listens, then one JSON object per event of the given types
      (focus, announcement, text and window events when none are given) for SECONDS, each
      with the element it came from.

Run with Debian's /usr/bin/python3, which has gi.repository.Atspi.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

DEFAULT_EVENTS = [
    "object:state-changed:focused",
    "object:announcement",
    "object:text-changed",
    "object:property-change:accessible-name",
    "object:state-changed:showing",
    "object:children-changed",
    "window:create",
    "window:activate",
    "window:deactivate",
    "window:destroy",
]

# Replies from a loaded machine can take a while; the caller bounds the whole run.
CALL_TIMEOUT_MS = 10000


def guarded(read, fallback):
    try:
        return read()
    except GLib.Error:
        return fallback


def states(element):
    state_set = guarded(element.get_state_set, None)
    if state_set is None:
        return []
    return sorted(state.value_nick for state in state_set.get_states())


def relations(element):
    found = {}
    for relation in guarded(element.get_relation_set, []) or []:
        kind = relation.get_relation_type().value_nick
        targets = [relation.get_target(i) for i in range(relation.get_n_targets())]
        found.setdefault(kind, []).extend(
            guarded(target.get_name, "") for target in targets if target is not None)
    return found


def text_of(element):
    text = guarded(element.get_text_iface, None)
    if text is None:
        return None
    return guarded(lambda: Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text)),
                   None)


def actions(element):
    action = guarded(element.get_action_iface, None)
    if action is None:
        return []
    count = guarded(lambda: Atspi.Action.get_n_actions(action), 0)
    return [guarded(lambda i=i: Atspi.Action.get_action_name(action, i), "")
            for i in range(count)]


def describe(element):
    node = {
        "role": guarded(element.get_role_name, ""),
        "name": guarded(element.get_name, ""),
        "description": guarded(element.get_description, ""),
        "states": states(element),
    }
    return node


def walk(element, depth=0):
    node = describe(element)
    node["relations"] = relations(element)
    node["actions"] = actions(element)
    text = text_of(element)
    if text is not None:
        node["text"] = text
    children = []
    # Deep enough for any real window; a cycle in a broken tree must still end.
    if depth < 64:
        for i in range(guarded(element.get_child_count, 0)):
            child = guarded(lambda i=i: element.get_child_at_index(i), None)
            if child is not None:
                children.append(walk(child, depth + 1))
    node["children"] = children
    return node


def applications(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = guarded(lambda i=i: desktop.get_child_at_index(i), None)
        if application is None:
            continue
        if pid is None or guarded(application.get_process_id, -1) == pid:
            yield application


def print_tree(pid):
    desktop = Atspi.get_desktop(0)
    node = describe(desktop)
    node["children"] = [walk(application) for application in applications(pid)]
    json.dump(node, sys.stdout)
    sys.stdout.write("\n")


def find_showing(element, role, name, depth=0):
    if (guarded(element.get_role_name, "") == role and guarded(element.get_name, "") == name
            and "showing" in states(element)):
        return element
    if depth >= 64:
        return None
    for i in range(guarded(element.get_child_count, 0)):
        child = guarded(lambda i=i: element.get_child_at_index(i), None)
        found = find_showing(child, role, name, depth + 1) if child is not None else None
        if found is not None:
            return found
    return None


def act(pid, role, name, action_name):
    for application in applications(pid):
        element = find_showing(application, role, name)
        if element is None:
            continue
        action = element.get_action_iface()
        if action is not None:
            for i in range(Atspi.Action.get_n_actions(action)):
                if Atspi.Action.get_action_name(action, i) == action_name:
                    Atspi.Action.do_action(action, i)
                    return
        sys.exit("%s %r has no action %r" % (role, name, action_name))
    sys.exit("no showing %s %r" % (role, name))


def follow(seconds, pid, types):
    def on_event(event):
        source = event.source
        if pid is not None and guarded(source.get_process_id, -1) != pid:
            return
        record = {"type": event.type, "detail1": event.detail1, "detail2": event.detail2,
                  "source": describe(source)}
        if isinstance(event.any_data, str):
            record["data"] = event.any_data
        elif isinstance(event.any_data, Atspi.Accessible):
            record["data"] = describe(event.any_data)
        sys.stdout.write(json.dumps(record) + "\n")
        sys.stdout.flush()

    listener = Atspi.EventListener.new(on_event)
    for kind in types or DEFAULT_EVENTS:
        listener.register(kind)
    GLib.timeout_add(int(seconds * 1000), Atspi.event_quit)
    sys.stdout.write("ready\n")
    sys.stdout.flush()
    Atspi.event_main()


def main(arguments):
    pid = None
    if "--pid" in arguments:
        at = arguments.index("--pid")
        pid = int(arguments[at + 1])
        del arguments[at:at + 2]
    if Atspi.init() not in (0, 1):
        sys.exit("cannot reach the accessibility bus")
    Atspi.set_timeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)
    if arguments[:1] == ["tree"]:
        print_tree(pid)
    elif arguments[:1] == ["act"] and len(arguments) == 4:
        act(pid, *arguments[1:])
    elif arguments[:1] == ["events"] and len(arguments) >= 2:
        follow(float(arguments[1]), pid, arguments[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
