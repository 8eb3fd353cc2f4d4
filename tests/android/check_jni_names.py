#!/usr/bin/env python3
"""The native methods of the Java host against the library's exports, both
ways: every `native` method that the host's classes declare (as `javac -h`
names them) must be exported by libvantor.so, and every Java_ entry point the
library exports must belong to a native method of the host. Their parameter
and result types are held equal at build time, where the library's entry
points are compiled once more against these headers.

    check_jni_names.py HEADER_DIR LIBRARY
"""
import glob
import os
import re
import subprocess
import sys


def main():
    headers, library = sys.argv[1:3]
    declared = set()
    for path in glob.glob(os.path.join(headers, "*.h")):
        with open(path) as f:
            declared.update(re.findall(r"JNICALL (Java_\w+)", f.read()))
    symbols = subprocess.run(["readelf", "--dyn-syms", "--wide", library], check=True, capture_output=True,
                             text=True).stdout
    exported = set()
    for line in symbols.splitlines():
        fields = line.split()
        # Defined (not UND) functions only.
        if len(fields) >= 8 and fields[3] == "FUNC" and fields[6] != "UND" and fields[7].startswith("Java_"):
            exported.add(fields[7].split("@")[0])
    faults = ["the host declares %s, the library does not export it" % n for n in sorted(declared - exported)]
    faults += ["the library exports %s, no native method of the host is it" % n for n in sorted(exported - declared)]
    if not declared:
        faults.append("no native methods in %s" % headers)
    for fault in faults:
        print("FAIL: " + fault)
    if faults:
        return 1
    print("%d entry points match: %s" % (len(declared), " ".join(sorted(declared))))
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
