#!/usr/bin/env python3
"""Compares the global functions of a fresh script state with the functions
that docs/script-api.md lists (the first column of its tables), and the order
of each module's section with the order in which the module registers them.

Each module's section must list its functions in registration order. A
module that does not yet register its whole table is named in the output;
its section is compared with the rows it registers."""
import re
import subprocess
import sys

# The size of each native function module's table.
MODULE_SIZES = {
    "ScriptBind_Common": 9,
    "ScriptBind_Net": 4,
    "Script_UIBind": 88,
    "ScriptBind_GameApp": 66,
    "ScriptBind_DataAnalyse": 14,
    "ScriptBind_AI": 23,
    "ScriptBind_Util": 1,
}

vantor, game, writable, docs, lister = sys.argv[1:6]
r = subprocess.run([vantor, "run", game, "--writable", writable, "--dt", "0.033", "--frames", "5",
                    "--timeout", "60"], capture_output=True, text=True)
actual = set(re.findall(r"^GLOBAL (\S+)$", r.stdout, re.M))
documented = set()
sections = {}
section = None
for line in open(docs):
    heading = re.match(r"^## (.+?)\s*$", line)
    if heading:
        section = sections.setdefault(heading.group(1), [])
        continue
    m = re.match(r"^\|\s*`([A-Za-z_][A-Za-z0-9_]*)`\s*\|", line)
    if m:
        documented.add(m.group(1))
        if section is not None:
            section.append(m.group(1))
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

listed = subprocess.run([lister], capture_output=True, text=True)
if listed.returncode != 0:
    sys.stderr.write(listed.stderr)
    print("the registration lister exited with %d" % listed.returncode)
    ok = False
registered = {}
module = None
for line in listed.stdout.splitlines():
    if line.startswith("MODULE "):
        module = registered.setdefault(line.split()[1], [])
    elif line.startswith("FUNCTION ") and module is not None:
        module.append(line.split()[1])
if set(registered) != set(MODULE_SIZES):
    print("modules registered: %s" % ", ".join(registered))
    ok = False
for name, size in MODULE_SIZES.items():
    functions = registered.get(name, [])
    if len(functions) != size:
        print("%s registers %d functions; its table has %d" % (name, len(functions), size))
    page = sections.get(name)
    if page is None:
        print("%s has no section on the page" % name)
        ok = False
    elif page != functions:
        ok = False
        for i, (want, got) in enumerate(zip(functions, page)):
            if want != got:
                print("%s: row %d of the page is %s, registration %d is %s" % (name, i + 1, got, i + 1, want))
                break
        else:
            print("%s: the page lists %d rows, the module registers %d" % (name, len(page), len(functions)))
    else:
        print("%s: %d functions in registration order" % (name, len(functions)))
sys.exit(0 if ok else 1)
