#!/usr/bin/env python3
"""How close the time left is: an unattended run of a result file with its
standard error on a pseudo-terminal, where the program prints its progress
line as each size's write phase begins. Each line's "about ... left" is set
against the time the program really went on for after it.

    bench/time-left.py BUILD_DIR FILE.bmk

A steady slow disk for it, as root: ext4 on a loop device over a file in
tmpfs, held to a fixed rate by the blkio cgroup (version 1) for Direct I/O,
and this script started from a shell inside that cgroup:
    mkdir /sys/fs/cgroup/blkio/slow
    echo "7:0 209715200" > /sys/fs/cgroup/blkio/slow/blkio.throttle.write_bps_device
    echo "7:0 209715200" > /sys/fs/cgroup/blkio/slow/blkio.throttle.read_bps_device
    echo $$ > /sys/fs/cgroup/blkio/slow/cgroup.procs
The run's settings, results and log stay in FILE.bmk and its log, as with
any unattended run; settings and recent files go to a private HOME.
"""
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time


def seconds_said(line):
    m = re.search(r"about (?:(\d+) min)? ?(?:(\d+) s)? left", line)
    if not m:
        return None
    return int(m.group(1) or 0) * 60 + int(m.group(2) or 0)


def run(program, bmk):
    home = tempfile.mkdtemp(prefix="time-left-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), QT_QPA_PLATFORM="offscreen")
    master, slave = pty.openpty()
    start = time.monotonic()
    proc = subprocess.Popen([program, "-f", bmk, "-x"], stdout=subprocess.DEVNULL, stderr=slave, env=env)
    os.close(slave)
    lines, pending = [], b""
    while True:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                data = os.read(master, 4096)
            except OSError:
                data = b""
            if data:
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    lines.append((time.monotonic(), line.decode(errors="replace").strip()))
                continue
        if proc.poll() is not None:
            break
    end = time.monotonic()
    print("run took %.2f s, status %d" % (end - start, proc.returncode))
    for stamp, line in lines:
        said = seconds_said(line)
        if said is None:
            continue
        real = end - stamp
        print("%7.2f s in: %6.2f s left, said %4d s (%+5.1f %%)  %s"
              % (stamp - start, real, said, (said - real) / real * 100, line))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    run(os.path.join(sys.argv[1], "app", "tarnwick"), sys.argv[2])
