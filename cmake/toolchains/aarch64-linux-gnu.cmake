# 64-bit ARM Linux with Debian's cross compiler, against the arm64 libraries
# that `ARCH=arm64 scripts/setup.sh` unpacks into a sysroot; programs built
# here run through qemu-user (CTest, and the build's own steps that run the
# vantor command, prepend the emulator).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT VANTOR_ARM64_SYSROOT)
  if(DEFINED ENV{ARM64_SYSROOT})
    set(VANTOR_ARM64_SYSROOT $ENV{ARM64_SYSROOT})
  else()
    get_filename_component(VANTOR_ARM64_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../../build-arm64/sysroot ABSOLUTE)
  endif()
endif()
if(NOT EXISTS ${VANTOR_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu)
  message(FATAL_ERROR "No arm64 sysroot at ${VANTOR_ARM64_SYSROOT}: run ARCH=arm64 scripts/setup.sh")
endif()
# Try-compile projects read this file again: hand them the same sysroot.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTOR_ARM64_SYSROOT)
set(CMAKE_SYSROOT ${VANTOR_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${VANTOR_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VANTOR_ARM64_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${VANTOR_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${VANTOR_ARM64_SYSROOT}/usr/share/pkgconfig")

# The arm64 JDK: its JNI headers and libjvm for the library, its java for the
# tests (the build machine's javac compiles the Java sources).
set(VANTOR_TARGET_JAVA_HOME ${VANTOR_ARM64_SYSROOT}/usr/lib/jvm/java-17-openjdk-arm64)

find_program(VANTOR_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
# -L: the dynamic loader and the libraries come from the sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTOR_QEMU_AARCH64} -L ${VANTOR_ARM64_SYSROOT})
