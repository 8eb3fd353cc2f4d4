#!/usr/bin/env bash
# Makes a signed APK: the Java host (compiled against the Android stubs in
# android/stubs, turned into classes.dex through smali), a game as the
# package's assets (made with `vantor pack`, as the device's package), and,
# when ANDROID_NDK names an NDK, libvantor.so for arm64-v8a built with the
# CMake preset android-arm64.
#
#   android/build-apk.sh [-o OUT.apk] [--game GAME_DIR] [--vantor VANTOR]
#
# Defaults: build/android/vantor.apk, samples/hello, build/host/vantor.
# Signing: with APK_KEYSTORE, APK_KEY_ALIAS and APK_KEYSTORE_PASS (the
# password, read from the environment) the APK is signed with that key;
# otherwise with a test key made at the first build under the output's
# folder (android-test-key/), never kept in the repository.
# Tools: Debian's aapt, zipalign, apksigner, smali, android-framework-res
# (scripts/setup.sh installs them) and a JDK.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=$root/build/android/vantor.apk
game=$root/samples/hello
vantor=$root/build/host/vantor
while [ $# -gt 0 ]; do
  case "$1" in
    -o) out=$2; shift 2 ;;
    --game) game=$2; shift 2 ;;
    --vantor) vantor=$2; shift 2 ;;
    *) echo "usage: $0 [-o OUT.apk] [--game GAME_DIR] [--vantor VANTOR]" >&2; exit 2 ;;
  esac
done
framework=/usr/share/android-framework-res/framework-res.apk
smali_jar=/usr/share/java/smali.jar
for tool in aapt zipalign apksigner javac keytool python3 unzip; do
  command -v "$tool" >/dev/null || { echo "build-apk.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
for file in "$framework" "$smali_jar"; do
  [ -f "$file" ] || { echo "build-apk.sh: $file is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$vantor" ] || { echo "build-apk.sh: no vantor command at $vantor (scripts/build.sh builds it)" >&2; exit 1; }

mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The host's Java, for Java 8 bytecode (what smali's input translator takes)
# against our stubs; the device brings the real classes.
javac --release 8 -nowarn -d "$work/stubs" $(find "$here/stubs" -name '*.java')
javac --release 8 -Xlint:all -Xlint:-options -Werror -cp "$work/stubs" -d "$work/classes" \
  $(find "$here/src" -name '*.java')
python3 "$here/class2smali.py" "$work/smali" $(find "$work/classes" -name '*.class')
mkdir -p "$work/apk"
java -jar "$smali_jar" assemble --api 21 -o "$work/apk/classes.dex" "$work/smali"

# The game as the device's package: its resources under assets/.
"$vantor" pack "$game" -o "$work/game.zip" >/dev/null
unzip -q "$work/game.zip" -d "$work/game"
mkdir -p "$work/game/assets"

if [ -n "${ANDROID_NDK:-}" ]; then
  (cd "$root" && cmake --preset android-arm64 >/dev/null && cmake --build --preset android-arm64)
  mkdir -p "$work/apk/lib/arm64-v8a"
  cp "$root/build-android-arm64/src/libvantor.so" "$work/apk/lib/arm64-v8a/"
  # libcurl is opened at run time, under its unversioned Android name.
  cp "$root/build-android-arm64/deps/lib/libcurl.so" "$work/apk/lib/arm64-v8a/"
  # The preset's C++ library is the shared one (c++_shared): the APK carries it.
  cp "$ANDROID_NDK"/toolchains/llvm/prebuilt/linux-x86_64/sysroot/usr/lib/aarch64-linux-android/libc++_shared.so \
     "$work/apk/lib/arm64-v8a/"
else
  echo "build-apk.sh: ANDROID_NDK is not set: this APK carries no Android native library" \
       "(lib/arm64-v8a/libvantor.so), so it cannot start on a device." >&2
fi

aapt package -f -M "$here/AndroidManifest.xml" -I "$framework" -A "$work/game/assets" \
  -F "$work/unaligned.apk" "$work/apk"
zipalign -f -p 4 "$work/unaligned.apk" "$work/aligned.apk"

sign=()
if [ -n "${APK_KEYSTORE:-}" ]; then
  : "${APK_KEY_ALIAS:?APK_KEY_ALIAS names the key in APK_KEYSTORE}"
  : "${APK_KEYSTORE_PASS:?APK_KEYSTORE_PASS holds the keystore password}"
  sign=(--ks "$APK_KEYSTORE" --ks-key-alias "$APK_KEY_ALIAS" --ks-pass env:APK_KEYSTORE_PASS)
else
  # A key for tests only, made here once with a random password that only
  # its owner can read.
  keys=$(dirname "$out")/android-test-key
  if [ ! -f "$keys/test.jks" ]; then
    mkdir -p "$keys"
    chmod 700 "$keys"
    (umask 077 && head -c 24 /dev/urandom | base64 >"$keys/password")
    keytool -genkeypair -keystore "$keys/test.jks" -storetype PKCS12 -alias vantor-test -keyalg RSA \
      -keysize 2048 -validity 3650 -dname "CN=vantor test key" \
      -storepass:file "$keys/password" -keypass:file "$keys/password" >/dev/null 2>&1
  fi
  sign=(--ks "$keys/test.jks" --ks-key-alias vantor-test --ks-pass "file:$keys/password")
fi
apksigner sign "${sign[@]}" --min-sdk-version 21 --out "$out" "$work/aligned.apk"
apksigner verify --min-sdk-version 21 "$out"
echo "build-apk.sh: $out"
