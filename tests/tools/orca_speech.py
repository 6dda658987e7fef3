#!/usr/bin/python3
"""Orca, the screen reader, as the tests run it: everything it would say goes to the log named
first, a line at a time as it is said (Orca writes its debug log in blocks otherwise). Speech and
braille output are off, so that a desktop's loudspeakers stay quiet. Further arguments go to Orca.

    orca_speech.py LOG [ORCA-ARGUMENTS...]
"""
import builtins
import runpy
import shutil
import sys

log = sys.argv[1]
orca = shutil.which("orca") or sys.exit("orca_speech: Orca is not installed")
open_in_blocks = builtins.open


def open_by_lines(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return open_in_blocks(file, mode, buffering=1)
    return open_in_blocks(file, mode, *args, **kwargs)


builtins.open = open_by_lines
sys.argv = ["orca", "--debug-file=" + log, "--disable=speech,braille"] + sys.argv[2:]
runpy.run_path(orca, run_name="__main__")
