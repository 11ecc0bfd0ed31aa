#!/usr/bin/python3
"""Runs Debian's Orca (/usr/bin/orca) as it is, with its debug log written a line at a time so a
test can read what Orca says while it runs: Orca opens that file with ordinary buffering.

  run_orca.py LOG_FILE [ORCA ARGUMENTS...]"""
import builtins
import runpy
import sys

log_file = sys.argv[1]
_open = builtins.open


def open_line_buffered(file, mode="r", *args, **kwargs):
    if file == log_file and "w" in mode:
        return _open(file, mode, buffering=1)
    return _open(file, mode, *args, **kwargs)


builtins.open = open_line_buffered
sys.argv = ["/usr/bin/orca", "--debug-file=" + log_file] + sys.argv[2:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
