#!/usr/bin/env python3
"""The APK of android/build-apk.sh: signed so that apksigner verifies it (and
refuses it once a byte of a packaged file changes), with the host's manifest
(package, SDK levels, main activity, GL ES 2.0) and the host's classes in its
dex, and a game package that `vantor run` accepts and plays.

    apk_test.py --build-apk SCRIPT --vantor VANTOR --game GAME --work DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import zipfile

HOST_CLASSES = ["Lcom/vantor/Vantor;", "Lcom/vantor/UDID;", "Lcom/vantor/MediaPlayerActivity;",
                "Lcom/vantor/lib/VantorHelper;", "Lcom/vantor/lib/VantorRenderer;",
                "Lcom/vantor/lib/VantorSurfaceView;"]
BADGING = ["package: name='com.vantor.game'", "sdkVersion:'21'", "launchable-activity: name='com.vantor.Vantor'",
           "uses-gl-es: '0x20000'"]


def run(command, **kw):
    return subprocess.run(command, capture_output=True, text=True, **kw)


def expect(condition, message):
    if not condition:
        print("FAIL: " + message)
        sys.exit(1)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build-apk", required=True)
    p.add_argument("--vantor", required=True)
    p.add_argument("--game", required=True)
    p.add_argument("--work", required=True)
    a = p.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    apk = os.path.join(a.work, "vantor.apk")
    env = dict(os.environ)
    env.pop("ANDROID_NDK", None)
    built = run([a.build_apk, "-o", apk, "--game", a.game, "--vantor", a.vantor], env=env)
    expect(built.returncode == 0, "build-apk.sh ended with %d:\n%s" % (built.returncode, built.stderr))
    expect("carries no Android native library" in built.stderr, "no word that the native library is missing")

    verified = run(["apksigner", "verify", "--verbose", "--min-sdk-version", "21", apk])
    expect(verified.returncode == 0 and "Verified using v2 scheme (APK Signature Scheme v2): true" in verified.stdout,
           "apksigner does not verify the APK:\n" + verified.stdout + verified.stderr)
    badging = run(["aapt", "dump", "badging", apk]).stdout
    for line in BADGING:
        expect(line in badging, "aapt dump badging has no %r:\n%s" % (line, badging))
    classes = run(["dexdump", apk]).stdout
    for name in HOST_CLASSES:
        expect("Class descriptor  : '%s'" % name in classes, "the dex has no class " + name)

    # A changed packaged file breaks the signature.
    tampered = os.path.join(a.work, "tampered.apk")
    with zipfile.ZipFile(apk) as source, zipfile.ZipFile(tampered, "w") as target:
        for info in source.infolist():
            data = source.read(info)
            if info.filename == "assets/script/update.lua":
                data = data.replace(b"OnBegin", b"OnBegun", 1)
            target.writestr(info, data)
    expect(run(["apksigner", "verify", tampered]).returncode != 0, "apksigner accepts a changed APK")

    played = run([a.vantor, "run", apk, "--writable", os.path.join(a.work, "writable"), "--headless",
                  "--dt", "0.033", "--wait-idle", "--frames", "30"], timeout=600)
    expect(played.returncode == 0, "vantor run of the APK ended with %d:\n%s" % (played.returncode, played.stderr))
    expect("OnBegin" in played.stdout, "the game in the APK did not begin:\n" + played.stdout)
    print("PASS")


if __name__ == "__main__":
    main()
