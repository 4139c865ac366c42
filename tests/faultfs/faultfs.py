#!/usr/bin/python3
"""A pass-through FUSE file system that injects faults, for the tests.

    /usr/bin/python3 faultfs.py BACKING MOUNTPOINT CONTROL [--log LOG]
                                [--die-with-parent]

Serves BACKING at MOUNTPOINT in the foreground until SIGTERM (or SIGINT),
then unmounts; with --die-with-parent also when the thread that started it
ends, so a test program that is killed leaves no mount behind. Every open file is served with direct_io, so each read and
write the program makes reaches this process instead of the page cache.

CONTROL is a text file of `key=value` lines (blank lines and lines starting
with # are ignored). It is read again whenever it changes (its mtime, size
or inode), and every change starts the request counters below from zero, so
"after N" counts from the moment the switch was set. A missing file means
no faults. Keys:

    write_error=ERRNO   fail write requests with ERRNO (a name such as EIO,
                        ENOSPC, EAGAIN, or a number)
    write_after=N       serve the first N write requests normally; the write
                        faults hit every later one (default 0)
    write_short=1       write only half the bytes (rounded up) and say so
    write_zero=1        write nothing and return 0
    read_error=ERRNO    the same four for read requests
    read_after=N
    read_short=1
    read_zero=1
    corrupt_every=N     flip one byte (the first) of every Nth read's data
    delay_ms=N          sleep N milliseconds before serving each request
    refuse_direct=1     fail opens with O_DIRECT with EINVAL
    match=TEXT          apply the faults above only to files whose path
                        contains TEXT (default: every file)
    statfs_hang=1       leave statfs requests unanswered while this is set,
                        as a share whose server is gone does (nothing else is
                        served meanwhile: the file system has one thread)

LOG, when given, gets one tab-separated line per request that touches a
file: op, path, offset, size, result. The result is the byte count for a
read or write, 0 for other successes, or -ERRNAME for a failure. Paths are
the ones the file was opened by, even after it was unlinked.
"""

import ctypes
import errno
import os
import signal
import sys
import time

try:   # Debian's python3-fusepy names the module fusepy, the upstream package fuse
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:
    from fuse import FUSE, FuseOSError, Operations


def errno_of(text):
    text = text.strip()
    if text.lstrip("-").isdigit():
        return abs(int(text))
    value = getattr(errno, text.upper(), None)
    if not isinstance(value, int):
        raise ValueError("unknown errno name: " + text)
    return value


class Control:
    """The switches of the control file, read again when it changes."""

    def __init__(self, path):
        self.path = path
        self.stamp = None
        self.values = {}
        self.reads = 0
        self.writes = 0

    def refresh(self):
        try:
            st = os.stat(self.path)
            stamp = (st.st_mtime_ns, st.st_size, st.st_ino)
        except FileNotFoundError:
            stamp = None
        if stamp == self.stamp:
            return
        self.stamp = stamp
        values = {}
        if stamp is not None:
            try:
                with open(self.path, encoding="utf-8") as f:
                    for line in f:
                        line = line.strip()
                        if not line or line.startswith("#") or "=" not in line:
                            continue
                        key, value = line.split("=", 1)
                        values[key.strip()] = value.strip()
            except OSError:
                values = {}
        self.values = values
        self.reads = 0
        self.writes = 0

    def text(self, key, default=""):
        return self.values.get(key, default)

    def number(self, key, default=0):
        try:
            return int(self.values.get(key, default))
        except ValueError:
            return default

    def flag(self, key):
        return self.values.get(key, "0").lower() in ("1", "true", "yes", "on")

    def applies(self, path):
        match = self.text("match")
        return not match or (path is not None and match in path)


class FaultFs(Operations):
    use_ns = True
    # An unlinked file that is still open (the program deletes its test file
    # right after creating it) is served by descriptor with no path.
    flag_nullpath_ok = 1

    def __init__(self, root, control, log_path):
        self.root = os.path.realpath(root)
        self.control = Control(control)
        self.log = open(log_path, "a", buffering=1, encoding="utf-8") if log_path else None
        self.paths = {}   # descriptor -> the path it was opened by

    # Helpers

    def _full(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    @staticmethod
    def _fd(fh):
        # With raw_fi the library hands over the fuse_file_info itself.
        return fh.fh if hasattr(fh, "fh") else fh

    def _record(self, op, path, offset, size, result):
        if self.log:
            self.log.write("%s\t%s\t%d\t%d\t%s\n" % (op, path, offset, size, result))

    def _begin(self):
        self.control.refresh()
        delay = self.control.number("delay_ms")
        if delay > 0:
            time.sleep(delay / 1000.0)

    def _fail(self, op, path, offset, size, code):
        self._record(op, path, offset, size, "-" + errno.errorcode.get(code, str(code)))
        raise FuseOSError(code)

    def _served(self, op, path, offset, size, func):
        """Runs func and logs its outcome; OSErrors go back as the errno."""
        try:
            result = func()
        except OSError as e:
            self._fail(op, path, offset, size, e.errno or errno.EIO)
        if isinstance(result, bytes):
            served = len(result)
        else:
            served = result if isinstance(result, int) else 0
        self._record(op, path, offset, size, served)
        return result

    def _open_checked(self, op, path, flags):
        if self.control.flag("refuse_direct") and flags & os.O_DIRECT and self.control.applies(path):
            self._fail(op, path, 0, 0, errno.EINVAL)

    # File system operations

    def init(self, path):
        # Nothing from a run before this mount counts.
        self.control.refresh()

    def getattr(self, path, fh=None):
        if fh is not None:
            st = os.fstat(self._fd(fh))
        else:
            st = os.lstat(self._full(path))
        keys = ("st_atime_ns", "st_ctime_ns", "st_gid", "st_mode", "st_mtime_ns", "st_nlink", "st_size", "st_uid")
        attrs = {k.replace("_ns", ""): getattr(st, k) for k in keys}
        attrs["st_blocks"] = st.st_blocks
        attrs["st_blksize"] = st.st_blksize
        return attrs

    def access(self, path, amode):
        if not os.access(self._full(path), amode):
            raise FuseOSError(errno.EACCES)

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._full(path))

    def statfs(self, path):
        self.control.refresh()
        while self.control.flag("statfs_hang"):
            time.sleep(0.05)
            self.control.refresh()
        st = os.statvfs(self._full(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
                "f_frsize", "f_namemax")
        return {k: getattr(st, k) for k in keys}

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def mknod(self, path, mode, dev):
        os.mknod(self._full(path), mode, dev)

    def symlink(self, target, source):
        os.symlink(source, self._full(target))

    def readlink(self, path):
        return os.readlink(self._full(path))

    def rename(self, old, new):
        os.rename(self._full(old), self._full(new))

    def link(self, target, source):
        os.link(self._full(source), self._full(target))

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._full(path), uid, gid)

    def utimens(self, path, times=None):
        if times is None:
            os.utime(self._full(path))
        else:
            os.utime(self._full(path), ns=times)

    def unlink(self, path):
        self._begin()
        self._served("unlink", path, 0, 0, lambda: os.unlink(self._full(path)))

    def truncate(self, path, length, fh=None):
        self._begin()
        if fh is not None:
            fd = self._fd(fh)
            name = self.paths.get(fd, path)
            self._served("truncate", name, length, 0, lambda: os.ftruncate(fd, length))
        else:
            self._served("truncate", path, length, 0, lambda: os.truncate(self._full(path), length))

    def _opened(self, op, path, fi, func):
        fd = self._served(op, path, 0, 0, func)
        self.paths[fd] = path
        fi.fh = fd
        fi.direct_io = 1   # every request comes here, none stays in the page cache
        return 0

    def create(self, path, mode, fi=None):
        self._begin()
        self._open_checked("create", path, fi.flags)
        # The backing file is opened without O_DIRECT: this process's buffers
        # are not aligned, and the fault decides what the caller sees.
        flags = (fi.flags | os.O_CREAT) & ~os.O_DIRECT
        return self._opened("create", path, fi, lambda: os.open(self._full(path), flags, mode))

    def open(self, path, fi):
        self._begin()
        self._open_checked("open", path, fi.flags)
        flags = fi.flags & ~os.O_DIRECT & ~os.O_CREAT & ~os.O_EXCL
        return self._opened("open", path, fi, lambda: os.open(self._full(path), flags))

    def read(self, path, size, offset, fh):
        self._begin()
        fd = self._fd(fh)
        name = self.paths.get(fd, path)
        c = self.control
        applies = c.applies(name)
        if applies:
            c.reads += 1
        wanted = size
        if applies and c.reads > c.number("read_after"):
            if c.text("read_error"):
                self._fail("read", name, offset, size, errno_of(c.text("read_error")))
            if c.flag("read_zero"):
                self._record("read", name, offset, size, 0)
                return b""
            if c.flag("read_short"):
                wanted = (size + 1) // 2
        data = self._served("read", name, offset, size, lambda: os.pread(fd, wanted, offset))
        every = c.number("corrupt_every")
        if applies and every > 0 and c.reads % every == 0 and data:
            data = bytes([data[0] ^ 0xFF]) + data[1:]
        return data

    def write(self, path, data, offset, fh):
        self._begin()
        fd = self._fd(fh)
        name = self.paths.get(fd, path)
        size = len(data)
        c = self.control
        applies = c.applies(name)
        if applies:
            c.writes += 1
        if applies and c.writes > c.number("write_after"):
            if c.text("write_error"):
                self._fail("write", name, offset, size, errno_of(c.text("write_error")))
            if c.flag("write_zero"):
                self._record("write", name, offset, size, 0)
                return 0
            if c.flag("write_short"):
                data = data[: (size + 1) // 2]
        return self._served("write", name, offset, size, lambda: os.pwrite(fd, data, offset))

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        self._begin()
        fd = self._fd(fh)
        name = self.paths.get(fd, path)
        sync = os.fdatasync if datasync else os.fsync
        self._served("fsync", name, 0, 0, lambda: sync(fd))

    def release(self, path, fh):
        fd = self._fd(fh)
        name = self.paths.pop(fd, path)
        self._served("release", name, 0, 0, lambda: os.close(fd))


def main(argv):
    args = list(argv[1:])
    log_path = None
    if "--log" in args:
        i = args.index("--log")
        if i + 1 >= len(args):
            sys.exit("--log needs a file name")
        log_path = args[i + 1]
        del args[i : i + 2]
    if "--die-with-parent" in args:
        args.remove("--die-with-parent")
        PR_SET_PDEATHSIG = 1
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    if len(args) != 3:
        sys.exit("usage: faultfs.py BACKING MOUNTPOINT CONTROL [--log LOG] [--die-with-parent]")
    backing, mountpoint, control = args
    # Single-threaded: the counters need no locking, and SIGTERM ends the
    # loop cleanly (libfuse's handler) so the library unmounts on the way out.
    FUSE(
        FaultFs(backing, control, log_path),
        mountpoint,
        raw_fi=True,
        foreground=True,
        nothreads=True,
        direct_io=True,
        hard_remove=True,
        big_writes=True,
        fsname="faultfs",
        subtype="faultfs",
    )


if __name__ == "__main__":
    main(sys.argv)
