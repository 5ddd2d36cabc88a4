#!/usr/bin/env python3
"""Ctrl+C in the terminal that holds scripts/run_headless.sh.

Usage: run_headless_test.py RUN_HEADLESS_SH

The script runs in a process group of its own, as a terminal's foreground job
does, with a stand-in for the bench program; the test then interrupts the
whole group, as the terminal's Ctrl+C does. The stand-in must get the
interrupt once, find its display still there while it handles it (the bench
program writes its settings then) and end; the virtual X server must be gone
once the script has ended, and the script ends with the program's status.
Prints "SKIPPED:" when there is no virtual X server to run.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

STAND_IN = r'''#!/usr/bin/env python3
import os, signal, socket, sys, time
folder = sys.argv[1]
display = os.environ.get("DISPLAY", "")

def note(name, text):
    with open(os.path.join(folder, name), "a") as f:
        f.write(text + "\n")

def x_server_answers():
    # A connection to the server's own socket, as a client's first step.
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.connect("/tmp/.X11-unix/X" + display.lstrip(":").split(".")[0])
        return True
    except OSError:
        return False
    finally:
        s.close()

def interrupted(number, frame):
    note("interrupts", "INT")
    # Closing takes a moment (settings, placement): the display must last.
    time.sleep(0.5)
    note("result", "display-alive" if x_server_answers() else "display-gone")
    sys.exit(0)

signal.signal(signal.SIGINT, interrupted)
note("ready", display)
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    time.sleep(0.05)
sys.exit(3)
'''


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def main():
    script = sys.argv[1]
    if not shutil.which("xvfb-run") or not shutil.which("Xvfb"):
        print("SKIPPED: no xvfb-run")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        stand_in = os.path.join(folder, "stand_in.py")
        with open(stand_in, "w") as f:
            f.write(STAND_IN)
        os.chmod(stand_in, 0o755)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        # A group of its own, as the terminal's foreground job.
        job = subprocess.Popen(["bash", script, stand_in, folder], env=env, process_group=0)
        try:
            if not wait_for(lambda: read(os.path.join(folder, "ready")).strip(), 30):
                print("the stand-in never started")
                return 1
            display = read(os.path.join(folder, "ready")).strip()
            number = display.lstrip(":").split(".")[0]
            lock = "/tmp/.X%s-lock" % number
            if not os.path.exists(lock):
                failures.append("no X server lock %s while the program runs" % lock)
            os.killpg(job.pid, signal.SIGINT)  # Ctrl+C
            status = job.wait(timeout=30)
        finally:
            if job.poll() is None:
                os.killpg(job.pid, signal.SIGKILL)
                job.wait()
        if status != 0:
            failures.append("the script ended with %d, not the program's 0" % status)
        interrupts = read(os.path.join(folder, "interrupts")).split()
        if interrupts != ["INT"]:
            failures.append("the program got %d interrupts, not one" % len(interrupts))
        result = read(os.path.join(folder, "result")).strip()
        if result != "display-alive":
            failures.append("while the program closed: %s" % (result or "it never closed"))
        if os.path.exists(lock):
            failures.append("the virtual X server still runs after the program ended")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
