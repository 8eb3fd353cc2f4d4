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
UpdateUI = {}
function UpdateUI.ShowCheckVersion() print("NOTIFY ShowCheckVersion") end
function UpdateUI.ShowBeginUpdate() print("NOTIFY ShowBeginUpdate") end
VersionMgr_FileServer(%(url)s)
VersionMgr_OperatorName(%(op)s)
VersionMg_ModuleName("UpdateUI")
Net_TimeoutForRead(%(timeout)d)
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

    def configure(self, url=None, op="", timeout=60):
        text = UPDATE_LUA % {"url": '"%s"' % (url or self.server.url()), "op": '"%s"' % op, "timeout": timeout}
        write(os.path.join(self.game, "script", "update.lua"), text)

    def command(self):
        return [self.vantor, "run", self.game, "--writable", self.writable, "--timeout", "90"]

    def run(self):
        done = subprocess.run(self.command(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
        found = re.search(r"^RESULT error=(-?\d+) state=(-?\d+) skipped=(\d+) version=(-?\d+) left=(-?\d+) "
                          r"received=(\d+) requested=(\d+)$", done.stdout, re.M)
        if done.returncode != 0 or not found:
            raise Failure("vantor run ended with %d without a result\n%s\n%s" %
                          (done.returncode, done.stdout, done.stderr[-3000:]))
        keys = ["error", "state", "skipped", "version", "left", "received", "requested"]
        result = dict(zip(keys, map(int, found.groups())))
        result["notifications"] = re.findall(r"^NOTIFY (\w+)$", done.stdout, re.M)
        expect(result["state"] == 16, "the run did not end in state 16: %s" % result)
        return result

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


SCENARIOS = [fresh_run_then_skip, versions_three_to_five, package_versions, base_too_old, version_not_found,
             lambda h: resource_fails(h, 3, "fails_three_times"), lambda h: resource_fails(h, 4, "fails_four_times"),
             delete_entries, operator_folder, connection_refused, stalled_server, corrupted_body,
             truncated_patch_list, killed_mid_run]
NAMES = ["fresh_then_skip", "versions_3_to_5", "pack_versions", "base_too_old", "version_404",
         "fails_three_times", "fails_four_times", "delete_entries", "operator", "refused", "stall", "corrupt",
         "truncated_patch_list", "killed"]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vantor", required=True)
    p.add_argument("--work", default=None)
    p.add_argument("--only", action="append", default=[])
    a = p.parse_args()
    work = a.work or tempfile.mkdtemp(prefix="update-scenarios-")
    os.makedirs(work, exist_ok=True)
    h = Harness(os.path.abspath(a.vantor), work)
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
