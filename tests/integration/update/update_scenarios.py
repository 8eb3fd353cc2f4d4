#!/usr/bin/env python3
"""The resource update end to end: `vantor run` of a small game whose update
script updates from a fault-injecting HTTP server on 127.0.0.1.

Every scenario is followed by a run against the healthy server, which must
end with error 0 and a cache whose every listed file matches its digest.
"""
import argparse
import hashlib
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_server import FaultServer  # noqa: E402

UPDATE_LUA = """
%(before)s
UpdateUI = {}
function UpdateUI.ShowCheckVersion() print("NOTIFY ShowCheckVersion") end
function UpdateUI.ShowBeginUpdate() print("NOTIFY ShowBeginUpdate") end
VersionMgr_FileServer(%(url)s)
VersionMgr_OperatorName(%(op)s)
VersionMg_ModuleName("UpdateUI")
Net_TimeoutForRead(%(timeout)d)
Net_TimeoutForTransfer(%(deadline)d)
VersionMgr_Start()
"""

MAIN_LUA = """
function OnBegin()
  local left, received, requested = VersionMgr_GetLeftFileSize()
  print(string.format("RESULT error=%d state=%d skipped=%d version=%d left=%d received=%d requested=%d",
    VersionMgr_HasAnyErro(), VersionMgr_GetCurState(), VersionMgr_IsSkiped(), VersionMgr_GetCurrVersion(),
    left, received, requested))
  ExitGame()
end
"""


def md5(data):
    return hashlib.md5(data).hexdigest()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def publish(root, newest, min_base, releases, base=1, op=""):
    """releases: (version, {path: bytes}, [removed paths]); returns the server folder."""
    folder = os.path.join(root, "vantor", op, str(base)) if op else os.path.join(root, "vantor", str(base))
    version = ("%d %d http://127.0.0.1/news\n" % (newest, min_base)).encode()
    write(os.path.join(folder, "version.ver"), version)
    write(os.path.join(folder, "version_md5.ver"), md5(version) + "\n")
    for v, files, removed in releases:
        line = ""
        for path, data in sorted(files.items()):
            write(os.path.join(folder, str(v), path), data)
            line += "+,f,%s,%d %s|" % (md5(data), len(data), path)
        for path in removed:
            line += "-,f,%s,0 %s|" % ("0" * 32, path)
        body = (line + "\n").encode()
        write(os.path.join(folder, str(v), "patchlist.ver"), body)
        write(os.path.join(folder, str(v), "patchlist_md5.ver"), md5(body))
    return folder


def wait_with_peak_memory(pid):
    """Waits for the process; returns its wait status and its peak resident
    memory in KiB. The peak is the process's own high-water mark, read while
    it runs: the usage that wait4 reports counts the forking parent's memory
    too, since exec takes over the high-water mark of the copied memory."""
    peak = 0
    while True:
        done, status, _ = os.wait4(pid, os.WNOHANG)
        if done:
            return status, peak
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.01)


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Harness:
    def __init__(self, vantor, work):
        self.vantor = vantor
        self.work = work
        self.server_root = os.path.join(work, "server")
        self.server = FaultServer(self.server_root)

    def fresh(self, name, pack=None):
        base = os.path.join(self.work, name)
        shutil.rmtree(base, ignore_errors=True)
        shutil.rmtree(self.server_root, ignore_errors=True)
        os.makedirs(self.server_root)
        self.game = os.path.join(base, "game")
        self.writable = os.path.join(base, "writable")
        os.makedirs(os.path.join(self.game, "script"))
        write(os.path.join(self.game, "script", "main.lua"), MAIN_LUA)
        if pack:
            write(os.path.join(self.game, "VerisonPack.cfg"), pack)
        self.cache = os.path.join(self.writable, "quon", (pack or "1 1").replace(" ", "_"), "caches")
        self.server.reset()

    def configure(self, url=None, op="", timeout=60, deadline=300, before=""):
        text = UPDATE_LUA % {"url": '"%s"' % (url or self.server.url()), "op": '"%s"' % op, "timeout": timeout,
                             "deadline": deadline, "before": before}
        write(os.path.join(self.game, "script", "update.lua"), text)

    def command(self):
        return [self.vantor, "run", self.game, "--writable", self.writable, "--timeout", "90"]

    def run(self, env=None):
        started = time.monotonic()
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            process = subprocess.Popen(self.command(), stdout=out, stderr=err, text=True,
                                       env=dict(os.environ, **env) if env else None)
            try:
                status, peak_kb = wait_with_peak_memory(process.pid)
            except BaseException:
                process.kill()
                raise
            process.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            err.seek(0)
            stdout, stderr = out.read(), err.read()
        self.last_seconds = time.monotonic() - started
        self.last_rss_mb = peak_kb / 1024.0
        found = re.search(r"^RESULT error=(-?\d+) state=(-?\d+) skipped=(\d+) version=(-?\d+) left=(-?\d+) "
                          r"received=(\d+) requested=(\d+)$", stdout, re.M)
        if process.returncode != 0 or not found:
            raise Failure("vantor run ended with %d without a result\n%s\n%s" %
                          (process.returncode, stdout, stderr[-3000:]))
        keys = ["error", "state", "skipped", "version", "left", "received", "requested"]
        result = dict(zip(keys, map(int, found.groups())))
        result["notifications"] = re.findall(r"^NOTIFY (\w+)$", stdout, re.M)
        expect(result["state"] == 16, "the run did not end in state 16: %s" % result)
        return result

    def partials(self):
        """What waits in the folder of partial downloads."""
        folder = os.path.join(self.cache, ".partial")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def kill_at_half_body(self, process):
        """Kills the run once half the large body is on disk (its partial is
        the largest: the lists' and small files' come and go before it)."""
        deadline = time.time() + 60
        while time.time() < deadline and self.largest_partial() < (4 << 20):
            time.sleep(0.02)
        process.send_signal(signal.SIGKILL)
        process.wait()

    def largest_partial(self):
        """The size of the largest partial download; another file's partial
        may be moved into place between the listing and the reading."""
        largest = 0
        for name in self.partials():
            try:
                largest = max(largest, os.path.getsize(os.path.join(self.cache, ".partial", name)))
            except OSError:
                pass  # moved into place meanwhile
        return largest

    def list_text(self):
        return read(os.path.join(self.cache, "VersionUpdateList.ver"))

    def verify_cache(self):
        text = read(os.path.join(self.cache, "VersionUpdateList.ver"))
        companion = read(os.path.join(self.cache, "VersionUpdateList_md5.ver"))
        expect(text is not None and companion is not None, "no local list")
        expect(companion.decode().split()[0] == md5(text), "the local list does not match its companion")
        lines = text.decode().split("\n")
        expect(int(lines[0]) >= 1, "list version %s" % lines[0])
        for line in filter(None, lines[1:]):
            done, kind, _, _, digest = line.split("\t")[:5]
            path = line.rsplit("\t", 1)[1]
            expect(done == "O", "entry not done: %s" % line)
            data = read(os.path.join(self.cache, path))
            if kind == "-":
                expect(data is None, "a deleted file is still there: %s" % path)
            else:
                expect(data is not None and md5(data) == digest, "cache file does not match: %s" % path)
        expect(self.partials() == [], "partial downloads were left: %s" % self.partials())

    def resources_requested(self, folder_prefix="/vantor/1/"):
        return [r for r in self.server.logged()
                if r.startswith(folder_prefix) and "patchlist" not in r and "version" not in r]


def files(prefix, count, size=300):
    return {"%s/f%03d.bin" % (prefix, i): os.urandom(size) for i in range(count)}


# Each scenario sets up the server, runs, checks, and leaves the server
# healthy again (faults cleared) for the repair run that follows.

def fresh_run_then_skip(h):
    h.fresh("fresh_then_skip")
    h.configure()
    publish(h.server_root, 3, 1, [(2, {"a.png": b"a2", "dir/b c.lua": b"b2"}, []),
                                  (3, {"a.png": b"a3", "new/d.png": b"d3"}, ["dir/b c.lua"])])
    r = h.run()
    expect(r["error"] == 0 and r["version"] == 3, r)
    expect(r["notifications"] == ["ShowCheckVersion", "ShowBeginUpdate"], r)
    expect(read(os.path.join(h.cache, "a.png")) == b"a3", "a.png")
    expect(read(os.path.join(h.cache, "dir/b c.lua")) is None, "removed file")
    expect("/vantor/1/2/dir/b%20c.lua?ver2" not in h.server.logged(), "a file removed later was fetched")
    h.verify_cache()
    h.server.reset()
    r = h.run()
    expect(r["error"] == 0 and r["skipped"] == 1 and r["notifications"] == [], r)
    logged = h.server.logged()
    expect(len(logged) == 2 and all(re.match(r"^/vantor/1/version(_md5)?\.ver\?\d+$", p) for p in logged), logged)


def versions_three_to_five(h):
    h.fresh("versions_3_to_5")
    h.configure()
    publish(h.server_root, 2, 1, [(2, {"x.png": b"two"}, [])])
    expect(h.run()["error"] == 0, "first run")
    publish(h.server_root, 5, 1, [(3, {"x.png": b"three", "y.png": b"y3"}, []), (4, {"z.png": b"z4"}, []),
                                  (5, {"x.png": b"five"}, [])])
    h.server.reset()
    r = h.run()
    expect(r["error"] == 0 and r["version"] == 5, r)
    logged = h.server.logged()
    lists = [p for p in logged if "patchlist" in p]
    expected = ["/vantor/1/%d/patchlist%s.ver?ver%d" % (v, s, v) for v in (3, 4, 5) for s in ("", "_md5")]
    expect(sorted(lists) == sorted(expected), lists)
    expect("/vantor/1/5/x.png?ver5" in logged and "/vantor/1/3/x.png?ver3" not in logged, logged)
    expect(read(os.path.join(h.cache, "x.png")) == b"five", "x.png")


def package_versions(h):
    h.fresh("pack_versions", pack="2 7")
    h.configure()
    publish(h.server_root, 9, 2, [(8, {"eight.png": b"8"}, []), (9, {"nine.png": b"9"}, [])], base=2)
    r = h.run()
    expect(r["error"] == 0 and r["version"] == 9, r)
    logged = h.server.logged()
    expect(all(p.startswith("/vantor/2/") for p in logged), logged)
    expect(not any(re.match(r"^/vantor/2/[1-7]/", p) for p in logged), logged)


def base_too_old(h):
    h.fresh("base_too_old")
    h.configure()
    folder = publish(h.server_root, 2, 1, [(2, {"a.png": b"a"}, [])])
    expect(h.run()["error"] == 0, "first run")
    version = b"2 3 http://x\n"
    write(os.path.join(folder, "version.ver"), version)
    write(os.path.join(folder, "version_md5.ver"), md5(version))
    r = h.run()
    expect(r["error"] == 99004, r)
    expect(h.list_text() == b"-1\n", h.list_text())
    publish(h.server_root, 2, 1, [(2, {"a.png": b"a"}, [])])


def version_not_found(h):
    h.fresh("version_404")
    h.configure()
    publish(h.server_root, 2, 1, [(2, {"a.png": b"a"}, [])])
    expect(h.run()["error"] == 0, "first run")
    before = h.list_text()
    h.server.fail("/vantor/1/version.ver", *[("status", 404)] * 4)
    r = h.run()
    expect(r["error"] == 99031, r)
    expect(h.list_text() == before, "the list changed")


def resource_fails(h, times, name):
    h.fresh(name)
    h.configure()
    release = files("res", 12)
    publish(h.server_root, 2, 1, [(2, release, [])])
    h.server.fail("/vantor/1/2/res/f005.bin", *[("status", 500)] * times)
    r = h.run()
    tries = [p for p in h.server.logged() if p.startswith("/vantor/1/2/res/f005.bin")]
    expect(len(tries) == min(times + 1, 4), tries)
    if times < 4:
        expect(r["error"] == 0 and r["received"] == 12, r)
        return
    expect(r["error"] == 99020, r)
    expect(h.list_text() == b"-1\n", h.list_text())
    kept = [p for p, data in release.items() if read(os.path.join(h.cache, p)) == data]
    h.server.reset()
    r = h.run()
    # The repair run fetches only what was missing: what landed was kept.
    expect(r["error"] == 0 and r["requested"] == 12 - len(kept), (r, len(kept)))
    h.server.reset()


def delete_entries(h):
    h.fresh("delete_entries")
    h.configure()
    publish(h.server_root, 2, 1, [(2, {"keep.png": b"k"}, ["gone.png", "present.png"])])
    write(os.path.join(h.cache, "present.png"), b"stale")
    r = h.run()
    expect(r["error"] == 0, r)
    expect(read(os.path.join(h.cache, "present.png")) is None, "present.png was not removed")


def operator_folder(h):
    h.fresh("operator")
    h.configure(op="cn")
    publish(h.server_root, 2, 1, [(2, {"op.png": b"cn"}, [])], op="cn")
    r = h.run()
    expect(r["error"] == 0, r)
    expect(all(p.startswith("/vantor/cn/1/") for p in h.server.logged()), h.server.logged())


def connection_refused(h):
    h.fresh("refused")
    h.configure()
    publish(h.server_root, 2, 1, [(2, {"a.png": b"a"}, [])])
    expect(h.run()["error"] == 0, "first run")
    before = h.list_text()
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    url = "http://127.0.0.1:%d/" % closed.getsockname()[1]
    closed.close()
    h.configure(url=url)
    r = h.run()
    expect(r["error"] == 99000, r)
    expect(h.list_text() == before, "the list changed")
    h.configure()


def stalled_server(h):
    h.fresh("stall")
    h.configure(timeout=1)
    publish(h.server_root, 2, 1, [(2, files("s", 4), [])])
    # A stall once is outlived by a resend; a stall every time is no response.
    h.server.fail("/vantor/1/version.ver", "stall")
    h.server.fail("/vantor/1/2/s/f000.bin", "stall-body")
    h.server.fail_always("/vantor/1/2/s/f002.bin", "stall")
    r = h.run()
    expect(r["error"] == 99000, r)
    expect(h.list_text() == b"-1\n", h.list_text())
    tries = [p for p in h.server.logged() if "/s/f000.bin" in p]
    expect(len(tries) == 2, "a body stalled half-way was not sent again: %s" % tries)
    h.server.reset()


def corrupted_body(h):
    h.fresh("corrupt")
    h.configure()
    publish(h.server_root, 2, 1, [(2, files("c", 5), [])])
    h.server.fail_always("/vantor/1/2/c/f001.bin", "corrupt")
    h.server.fail("/vantor/1/2/c/f003.bin", "drop")
    r = h.run()
    expect(r["error"] == 99021, r)
    expect(h.list_text() == b"-1\n", h.list_text())
    h.server.reset()


def truncated_patch_list(h):
    h.fresh("truncated_patch_list")
    h.configure()
    publish(h.server_root, 3, 1, [(2, files("t", 3), []), (3, files("u", 3), [])])
    h.server.fail_always("/vantor/1/3/patchlist.ver", "truncate")
    r = h.run()
    expect(r["error"] == 99011, r)
    expect(h.list_text() == b"-1\n", h.list_text())
    h.server.reset()


def killed_mid_run(h):
    h.fresh("killed")
    h.configure()
    publish(h.server_root, 2, 1, [(2, files("k", 40, 2000), [])])
    h.server.fail_always("/vantor/1/2/k/f020.bin", "stall")
    process = subprocess.Popen(h.command(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while time.time() < deadline and not any("f020" in p for p in h.server.logged()):
        time.sleep(0.02)
    time.sleep(0.2)
    process.send_signal(signal.SIGKILL)
    process.wait()
    expect(any("f020" in p for p in h.server.logged()), "the run never reached the stalled file")
    h.server.reset()


def killed_mid_body(h):
    # Killed while half a large body is on disk: only its partial file may
    # stay, and the next run (the repair run after this scenario) removes it.
    h.fresh("killed_mid_body")
    h.configure()
    publish(h.server_root, 2, 1, [(2, {"k/small.bin": b"s", "k/big.bin": os.urandom(8 << 20)}, [])])
    h.server.fail("/vantor/1/2/k/big.bin", "stall-body")
    process = subprocess.Popen(h.command(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    h.kill_at_half_body(process)
    expect(h.largest_partial() == 4 << 20, "half the body was not on disk: %d bytes" % h.largest_partial())
    expect(read(os.path.join(h.cache, "k", "big.bin")) is None, "a half body reached its place")
    h.server.reset()


def resumed_across_runs(h):
    # A run killed with half a large body on disk: the next run asks for the
    # rest only, or, from a server without ranges, takes the whole body again.
    for ranges in (True, False):
        h.fresh("resumed_%s" % ("ranges" if ranges else "no_ranges"))
        h.configure()
        big = os.urandom(8 << 20)
        publish(h.server_root, 2, 1, [(2, {"k/big.bin": big}, [])])
        h.server.fail("/vantor/1/2/k/big.bin", "stall-body")
        process = subprocess.Popen(h.command(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        h.kill_at_half_body(process)
        h.server.reset()
        h.server.ranges = ranges
        within_bounds(h, h.run(), 0)
        expect(read(os.path.join(h.cache, "k", "big.bin")) == big, "the resumed file is not the published one")
        asked = [r for p, r in zip(h.server.logged(), h.server.asked_ranges) if p.startswith("/vantor/1/2/k/big.bin")]
        expect(asked == ["bytes=%d-" % (4 << 20)], "the second run asked %s" % asked)
        expect(h.partials() == [], "partial downloads were left: %s" % h.partials())


def large_resources(h):
    # Bodies go to disk as they arrive: three 40 MiB files in parallel cost
    # the run no more memory than a few small ones.
    h.fresh("large_resources")
    h.configure()
    # Under AddressSanitizer freed memory waits in a quarantine of up to
    # 256 MiB that counts as resident; a small one keeps the figure about
    # what the run holds.
    env = {"ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=4"]))}
    publish(h.server_root, 2, 1, [(2, files("small", 3), [])])
    within_bounds(h, h.run(env), 0)
    small_rss = h.last_rss_mb
    large = {"large/f%d.bin" % i: os.urandom(40 << 20) for i in range(3)}
    publish(h.server_root, 3, 1, [(2, files("small", 3), []), (3, large, [])])
    h.server.reset()
    within_bounds(h, h.run(env), 0, seconds=60)
    expect(h.last_rss_mb < small_rss + 32, "peak memory %.0f MB against %.0f MB for small files" %
           (h.last_rss_mb, small_rss))
    h.verify_cache()


# Hostile servers and damaged caches: each case ends with a clear code within
# bounded time and memory, and the healthy server then repairs the cache.

def within_bounds(h, r, error, seconds=30):
    expect(r["error"] == error, r)
    expect(h.last_seconds < seconds, "the run took %.1f s" % h.last_seconds)
    expect(h.last_rss_mb < h.rss_limit_mb, "peak memory %.0f MB" % h.last_rss_mb)
    print("     error %d after %.1f s, peak %.0f MB" % (error, h.last_seconds, h.last_rss_mb), flush=True)


def repaired(h, healthy):
    healthy()
    h.server.reset()
    r = h.run()
    expect(r["error"] == 0, "repair run: %s" % r)
    h.verify_cache()


def write_version(folder, text):
    write(os.path.join(folder, "version.ver"), text)
    write(os.path.join(folder, "version_md5.ver"), md5(text))


def hostile_versions(h):
    h.fresh("hostile_versions")
    h.configure()
    healthy = lambda: publish(h.server_root, 2, 1, [(2, {"a.png": b"a"}, [])])
    folder = healthy()
    expect(h.run()["error"] == 0, "first run")
    # Newest versions a run cannot walk (a patch list each), numbers beyond
    # 32 bits, a lowest base no package reaches.
    for text, error in [(b"2147483647 1 x\n", 99005), (b"100000 1 x\n", 99005), (b"99999999999 1 x\n", 99003),
                        (b"2 99999999999 x\n", 99004)]:
        write_version(folder, text)
        h.server.reset()
        within_bounds(h, h.run(), error)
        expect(not any("patchlist" in p for p in h.server.logged()), h.server.logged()[:5])
        repaired(h, healthy)


def hostile_patch_lists(h):
    healthy = lambda: publish(h.server_root, 2, 1, [(2, {"a.png": b"a"}, [])])
    digest = md5(b"x")
    many = "".join("+,f,%s,1 many/f%06d.bin|" % (digest, i) for i in range(30001))
    # Too many records, a size at the 64-bit limit, paths naming the
    # update's own files below the cache root.
    for line in [many, "+,f,%s,9223372036854775807 big.bin|" % digest, "+,f,%s,1 5/patchlist.ver/x|" % digest,
                 "+,f,%s,1 ./check.ver|" % digest]:
        h.fresh("hostile_patch_lists")
        h.configure()
        folder = healthy()
        body = (line + "\n").encode()
        write(os.path.join(folder, "2", "patchlist.ver"), body)
        write(os.path.join(folder, "2", "patchlist_md5.ver"), md5(body))
        h.server.reset()
        within_bounds(h, h.run(), 99012)
        expect(h.list_text() == b"-1\n", h.list_text())
        expect(not os.path.exists(os.path.join(h.cache, "5")), "a folder of a rejected record was made")
        repaired(h, healthy)


def hostile_bodies(h):
    # Endless and trickling bodies, of a resource and of the version file;
    # none leaves a file at its place, nor a partial one but the part of a
    # resource that a slow server gave before the time limit (kept to be
    # resumed; the repair run's success removes it).
    for path, fault, error, local in [("2/b/f001.bin", "endless", 99022, "b/f001.bin"),
                                      ("2/b/f001.bin", "trickle", 99022, "b/f001.bin"),
                                      ("version.ver", "endless", 99022, "version.ver"),
                                      ("2/patchlist.ver", "trickle", 99022, "2/patchlist.ver")]:
        h.fresh("hostile_body_" + fault)
        h.configure(deadline=3)
        healthy = lambda: publish(h.server_root, 2, 1, [(2, files("b", 3), [])])
        healthy()
        h.server.fail_always("/vantor/1/" + path, fault)
        within_bounds(h, h.run(), error)
        expect(read(os.path.join(h.cache, local)) is None, "%s %s left a file" % (path, fault))
        resumable = fault == "trickle" and local.startswith("b/")
        expect(h.partials() == [] or (resumable and len(h.partials()) == 1),
               "%s %s left a partial file: %s" % (path, fault, h.partials()))
        # A transfer that passed a bound is not tried again.
        expect(len([p for p in h.server.logged() if p.startswith("/vantor/1/" + path)]) == 1, h.server.logged())
        repaired(h, healthy)


def script_requests_beside(h):
    # Script requests to a silent server take every script slot; the update
    # has slots of its own and ends long before the 60 s read time-out.
    h.fresh("script_requests_beside")
    silent = "".join('Http_Multi_Request(nil, nil, false, "%sscript/silent", "")\n' % h.server.url()
                     for _ in range(8))
    h.configure(before=silent)
    h.server.fail_always("/script/silent", "stall")
    publish(h.server_root, 2, 1, [(2, files("s", 4), [])])
    within_bounds(h, h.run(), 0, seconds=20)
    h.verify_cache()
    # Sent before the update's first request: with shared slots they would
    # have held all eight.
    expect(any(p.startswith("/script/silent") for p in h.server.logged()), h.server.logged())


def damaged_cache(h):
    h.fresh("damaged_cache")
    h.configure()
    publish(h.server_root, 3, 1, [(2, {"a.png": b"a"}, []), (3, {"b.png": b"b"}, [])])
    # What a bad record of an older build, or a damaged disk, left where the
    # update keeps its own files: folders and a FIFO.
    os.makedirs(os.path.join(h.cache, "3", "patchlist.ver", "x"))
    os.makedirs(os.path.join(h.cache, "VersionUpdateList.ver"))
    os.makedirs(os.path.join(h.cache, "version.ver"))
    os.mkfifo(os.path.join(h.cache, "VersionUpdateList_md5.ver"))
    within_bounds(h, h.run(), 0)
    h.verify_cache()


def make_test_keys(folder):
    # Fresh key pairs for each run, so no private key lives in the repository.
    os.makedirs(folder, exist_ok=True)
    for name in ("publisher", "other"):
        private = os.path.join(folder, name + ".pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", private], check=True)
        subprocess.run(["openssl", "pkey", "-in", private, "-pubout", "-out", os.path.join(folder, name + ".pub.pem")],
                       check=True)
    return folder


def signed_updates(h):
    # "publisher" is the package's key pair, "other" anyone else's.
    KEYS = make_test_keys(os.path.join(h.work, "keys"))
    versions = {1: {"a.png": b"a1"}, 2: {"a.png": b"a2", "b.png": b"b2"}}

    def publish_signed(key="publisher"):
        dirs = []
        for v, content in sorted(versions.items()):
            d = os.path.join(h.work, "signed-v%d" % v)
            shutil.rmtree(d, ignore_errors=True)
            for path, data in content.items():
                write(os.path.join(d, path), data)
            dirs.append(d)
        shutil.rmtree(os.path.join(h.server_root, "vantor"), ignore_errors=True)
        done = subprocess.run([h.vantor, "publish", "-o", h.server_root, "--sign", os.path.join(KEYS, key + ".pem")]
                              + dirs, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        expect(done.returncode == 0, "publish: %s" % done.stderr)
        return os.path.join(h.server_root, "vantor", "1")

    def tamper(folder, name):
        path = os.path.join(folder, name)
        data = bytearray(read(path))
        data[0] = ord("*") if data[0] == ord("+") else ord("9")
        write(path, bytes(data))
        companion = name.replace(".ver", "_md5.ver")
        write(os.path.join(folder, companion), md5(bytes(data)))

    cases = [("good signatures", "publisher", None, 0),
             ("a changed byte in a patch list", "publisher", lambda f: tamper(f, "2/patchlist.ver"), 99040),
             ("a changed byte in the version file", "publisher", lambda f: tamper(f, "version.ver"), 99040),
             ("a missing signature", "publisher", lambda f: os.remove(os.path.join(f, "2", "patchlist.ver.sig")),
              99040),
             ("signed with another key", "other", None, 99040)]
    for name, key, damage, error in cases:
        h.fresh("signed")
        h.configure()
        shutil.copy(os.path.join(KEYS, "publisher.pub.pem"), os.path.join(h.game, "update_public_key.pem"))
        folder = publish_signed(key)
        if damage:
            damage(folder)
        r = h.run()
        expect(r["error"] == error, "%s: %s" % (name, r))
        if error:
            # Nothing applied: no resource fetched, the list as it was.
            expect(read(os.path.join(h.cache, "b.png")) is None, "%s: a file was applied" % name)
            expect(h.list_text() == b"1\n", "%s: %r" % (name, h.list_text()))
        else:
            expect(read(os.path.join(h.cache, "b.png")) == b"b2", name)
            h.verify_cache()
    publish_signed()


SCENARIOS = [fresh_run_then_skip, versions_three_to_five, package_versions, base_too_old, version_not_found,
             lambda h: resource_fails(h, 3, "fails_three_times"), lambda h: resource_fails(h, 4, "fails_four_times"),
             delete_entries, operator_folder, connection_refused, stalled_server, corrupted_body,
             truncated_patch_list, killed_mid_run, killed_mid_body, resumed_across_runs, large_resources, hostile_versions, hostile_patch_lists, hostile_bodies,
             script_requests_beside, damaged_cache, signed_updates]
NAMES = ["fresh_then_skip", "versions_3_to_5", "pack_versions", "base_too_old", "version_404",
         "fails_three_times", "fails_four_times", "delete_entries", "operator", "refused", "stall", "corrupt",
         "truncated_patch_list", "killed", "killed_mid_body", "resumed", "large_resources", "hostile_versions", "hostile_patch_lists", "hostile_bodies", "script_requests_beside", "damaged_cache",
         "signed"]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vantor", required=True)
    p.add_argument("--work", default=None)
    p.add_argument("--only", action="append", default=[])
    # Peak resident memory allowed to one run of the host.
    p.add_argument("--rss-limit-mb", type=float, default=250)
    a = p.parse_args()
    work = a.work or tempfile.mkdtemp(prefix="update-scenarios-")
    os.makedirs(work, exist_ok=True)
    h = Harness(os.path.abspath(a.vantor), work)
    h.rss_limit_mb = a.rss_limit_mb
    failures = 0
    try:
        for name, scenario in zip(NAMES, SCENARIOS):
            if a.only and name not in a.only:
                continue
            try:
                scenario(h)
                r = h.run()
                expect(r["error"] == 0, "repair run: %s" % r)
                h.verify_cache()
                print("ok   %s" % name, flush=True)
            except (Failure, subprocess.TimeoutExpired) as e:
                failures += 1
                print("FAIL %s: %s" % (name, e), flush=True)
    finally:
        h.server.stop()
    print("PASS" if failures == 0 else "FAIL: %d scenarios" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
