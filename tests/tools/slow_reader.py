#!/usr/bin/env python3
"""Runs a command that writes into a FIFO and reads that FIFO slowly, as a slow consumer would,
with the command's standard error on a terminal of its own (--terminal) or in a file.

    slow_reader.py --terminal|--file FIFO OUT ERR -- COMMAND...

The FIFO is read a little at a time until standard error shows "% done" or three seconds pass,
then read out at once into OUT. What the command wrote on standard error goes to ERR byte for byte
(a terminal's "\\r" and erasures included). Exits with the command's status."""
import os
import pty
import select
import subprocess
import sys
import time

mode, fifo, out_path, err_path = sys.argv[1:5]
command = sys.argv[sys.argv.index("--") + 1:]

if mode == "--terminal":
    leader, follower = pty.openpty()
    process = subprocess.Popen(command, stderr=follower)
    os.close(follower)
else:
    leader = None
    error_file = open(err_path, "wb")
    process = subprocess.Popen(command, stderr=error_file)

said = bytearray()


def take_what_was_said(wait):
    if leader is None:
        return
    ready, _, _ = select.select([leader], [], [], wait)
    if ready:
        try:
            said.extend(os.read(leader, 65536))
        except OSError:  # the terminal's other end closed
            pass


with open(fifo, "rb", buffering=0) as stream, open(out_path, "wb") as out:
    slow_until = time.monotonic() + 3.0
    while True:
        slow = time.monotonic() < slow_until and b"% done" not in said
        piece = stream.read(4096 if slow else 1 << 20)
        if not piece:
            break
        out.write(piece)
        take_what_was_said(0.02 if slow else 0)

status = process.wait()
if leader is not None:
    while True:
        ready, _, _ = select.select([leader], [], [], 0.2)
        if not ready:
            break
        try:
            piece = os.read(leader, 65536)
        except OSError:
            break
        if not piece:
            break
        said.extend(piece)
    with open(err_path, "wb") as error_file:
        error_file.write(said)
sys.exit(status)
