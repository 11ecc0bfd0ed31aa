#!/usr/bin/python3
"""Runs Debian's Orca (/usr/bin/orca) as it is, for a test:
- its debug log is written a line at a time, so the test can read what Orca says while it runs
  (Orca opens that file with ordinary buffering);
- its check for another Orca of the same user (pgrep, then it refuses to start) looks only at
  Orcas on the test's own session bus, so tests can run side by side, and beside a user's Orca.

  run_orca.py LOG_FILE [ORCA ARGUMENTS...]"""
import builtins
import io
import os
import runpy
import subprocess
import sys

log_file = sys.argv[1]
_open = builtins.open
_popen = subprocess.Popen


def open_line_buffered(file, mode="r", *args, **kwargs):
    if file == log_file and "w" in mode:
        return _open(file, mode, buffering=1)
    return _open(file, mode, *args, **kwargs)


def on_this_bus(pid):
    bus = "DBUS_SESSION_BUS_ADDRESS=" + os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
    try:
        with _open("/proc/%d/environ" % pid, "rb") as environ:
            return bus.encode() in environ.read().split(b"\0")
    except OSError:
        return False


class OrcasOnThisBus:
    """What Orca reads of its pgrep: the Orcas it finds, less those of other sessions."""

    def __init__(self, command):
        found = _popen(command, shell=True, stdout=subprocess.PIPE).communicate()[0]
        kept = [p for p in found.split() if on_this_bus(int(p))]
        self.stdout = io.BytesIO(b"\n".join(kept))


def popen(command, *args, **kwargs):
    if isinstance(command, str) and command.startswith("pgrep ") and command.endswith(" -x orca"):
        return OrcasOnThisBus(command)
    return _popen(command, *args, **kwargs)


builtins.open = open_line_buffered
subprocess.Popen = popen
sys.argv = ["/usr/bin/orca", "--debug-file=" + log_file] + sys.argv[2:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
