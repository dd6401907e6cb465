#!/usr/bin/python3
"""Reads the tool's drop-down lists as a screen reader does: through AT-SPI, from outside the process.

Run inside its own session bus (dbus-run-session). Starts a private X server and the tool on it with
the accessibility bridge on, finds the tool on the accessibility bus and prints one line per combo box:
"list", its accessible name and the names of the objects it is labelled by (joined by '|'), split by
tabs. The bus's own daemons may write lines of their own in between.
Exit status 77 when something this needs is missing, 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
except ImportError:
    print("pyatspi is missing", file=sys.stderr)
    sys.exit(77)


def start_x(workdir):
    if shutil.which("Xvfb") is None:
        print("Xvfb is missing", file=sys.stderr)
        sys.exit(77)
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=workdir)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        print("Xvfb did not start", file=sys.stderr)
        sys.exit(1)
    return server, ":" + number


def find_tool(pid, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def lists_under(node, out, depth=0):
    if node is None or depth > 64:
        return
    role = node.getRole()
    if role == pyatspi.ROLE_COMBO_BOX:
        labels = []
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                # A group box around the list is no label of its own.
                labels += [relation.getTarget(i).name for i in range(relation.getNTargets())
                           if relation.getTarget(i).getRole() == pyatspi.ROLE_LABEL]
        out.append((node.name, labels))
        return  # its popup list is no list of its own
    if role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_MENU_BAR):
        return  # LED cells and menus hold no lists
    for i in range(node.childCount):
        lists_under(node.getChildAtIndex(i), out, depth + 1)


def main():
    tool_path = sys.argv[1]
    with tempfile.TemporaryDirectory() as workdir:
        os.chmod(workdir, 0o700)
        server, display = start_x(workdir)
        env = dict(os.environ)
        env.update({
            "DISPLAY": display,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "HOME": workdir,
            "XDG_RUNTIME_DIR": workdir,
            "XDG_CONFIG_HOME": os.path.join(workdir, "config"),
            "XDG_STATE_HOME": os.path.join(workdir, "state"),
            "QMX40XX_BOARD_DIR": os.path.join(workdir, "boards"),
        })
        os.mkdir(os.path.join(workdir, "boards"), 0o700)
        tool = subprocess.Popen([tool_path], env=env, cwd=workdir,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            app = find_tool(tool.pid, 30)
            if app is None:
                print("the tool did not appear on the accessibility bus", file=sys.stderr)
                return 1
            found = []
            deadline = time.monotonic() + 30
            # The window may register before its controls are all there.
            while time.monotonic() < deadline:
                found = []
                lists_under(app, found)
                if found:
                    break
                time.sleep(0.3)
            for name, labels in found:
                print("list\t" + name + "\t" + "|".join(labels))
            return 0
        finally:
            tool.terminate()
            try:
                tool.wait(10)
            except subprocess.TimeoutExpired:
                tool.kill()
            server.terminate()
            server.wait(10)


if __name__ == "__main__":
    sys.exit(main())
