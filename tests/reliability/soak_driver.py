"""Drives the running program through CHANGES picture changes over its bus interface (Next, then the
Picture property until it differs) and samples its resident memory, open files and threads every
STEP changes (ARGS: pid changes window [no-rss]). Prints the figures of the first and the last WINDOW changes; exits 1 when they grew."""
import sys
import time

from gi.repository import Gio, GLib

pid, changes, window = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
# Under AddressSanitizer freed memory waits in its quarantine: resident memory is no measure there
# (its leak check at exit is).
check_rss = len(sys.argv) <= 4 or sys.argv[4] != "no-rss"
step = max(1, window // 10)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
NAME, PATH, IFACE = "org.murello.Murello", "/org/murello/Murello", "org.murello.Murello1"


def picture():
    reply = bus.call_sync(NAME, PATH, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (IFACE, "Picture")), None, Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def sample():
    status = dict(line.split(":", 1) for line in open(f"/proc/{pid}/status"))
    import os
    return (int(status["VmRSS"].split()[0]), len(os.listdir(f"/proc/{pid}/fd")), int(status["Threads"]))


samples = []
start = time.monotonic()
last = picture()
def next_picture():
    bus.call_sync(NAME, PATH, IFACE, "Next", None, None, Gio.DBusCallFlags.NONE, 5000, None)
    return time.monotonic()


for n in range(1, changes + 1):
    asked = next_picture()
    deadline = asked + 20
    while True:
        now = picture()
        if now != last:
            last = now
            break
        if time.monotonic() > deadline:
            print(f"FAIL: no new picture within 20 s after change {n}")
            sys.exit(1)
        # A damaged picture is tried and not shown: the picture on show stays, and Next goes on past it.
        if time.monotonic() - asked > 0.05:
            asked = next_picture()
        time.sleep(0.002)
    if n % step == 0:
        samples.append((n, *sample()))
elapsed = time.monotonic() - start
first = [s for s in samples if s[0] <= window]
last_ = [s for s in samples if s[0] > changes - window]


def figures(rows):
    return (max(r[1] for r in rows), max(r[2] for r in rows), max(r[3] for r in rows))


def least(rows, column):
    return min(r[column] for r in rows)


(r1, f1, t1), (r2, f2, t2) = figures(first), figures(last_)
print(f"changes: {changes} in {elapsed:.0f} s ({changes / elapsed:.1f}/s)")
print(f"first {window}: RSS max {r1} kB, open files max {f1}, threads max {t1}")
print(f"last {window}: RSS max {r2} kB, open files max {f2}, threads max {t2}")
# Memory may settle a little (allocator caches); growth beyond a tenth plus 4 MB is a leak. A sample
# can land while a picture is open or its bitmap written, so a file or thread is a leak only when the
# last window never has fewer than the first window's most.
if (check_rss and r2 > r1 * 1.1 + 4096) or least(last_, 2) > f1 or least(last_, 3) > t1:
    print("FAIL: grew from the first window to the last")
    sys.exit(1)
