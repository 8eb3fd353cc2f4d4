#!/usr/bin/env python3
"""Compares the global functions of a fresh script state with the functions
that docs/script-api.md lists (the first column of its tables)."""
import re
import subprocess
import sys

vantor, game, writable, docs = sys.argv[1:5]
r = subprocess.run([vantor, "run", game, "--writable", writable, "--dt", "0.033", "--frames", "5",
                    "--timeout", "60"], capture_output=True, text=True)
actual = set(re.findall(r"^GLOBAL (\S+)$", r.stdout, re.M))
documented = set()
for line in open(docs):
    m = re.match(r"^\|\s*`([A-Za-z_][A-Za-z0-9_]*)`\s*\|", line)
    if m:
        documented.add(m.group(1))
ok = r.returncode == 0 and bool(actual)
if r.returncode != 0:
    sys.stderr.write(r.stderr)
    print("vantor run exited with %d" % r.returncode)
for name in sorted(actual - documented):
    print("registered but not documented: " + name)
    ok = False
for name in sorted(documented - actual):
    print("documented but not registered: " + name)
    ok = False
print("%d functions registered, %d documented" % (len(actual), len(documented)))
sys.exit(0 if ok else 1)
