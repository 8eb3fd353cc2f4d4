# Android through the NDK named by ANDROID_NDK (the preset android-arm64):
# the NDK's own toolchain file, read from here so that a missing or wrong NDK
# stops the configure step with a plain message instead of a missing file.
if(NOT VANTOR_ANDROID_NDK AND DEFINED ENV{ANDROID_NDK})
  set(VANTOR_ANDROID_NDK $ENV{ANDROID_NDK})
endif()
if(NOT VANTOR_ANDROID_NDK)
  message(FATAL_ERROR "The Android build needs Android's NDK (r23 or later) and ANDROID_NDK is not set: "
          "set ANDROID_NDK to the NDK's folder, e.g. ANDROID_NDK=$HOME/android-ndk-r26d cmake --preset android-arm64")
endif()
set(ndk_toolchain ${VANTOR_ANDROID_NDK}/build/cmake/android.toolchain.cmake)
if(NOT EXISTS ${ndk_toolchain})
  message(FATAL_ERROR "ANDROID_NDK=${VANTOR_ANDROID_NDK} is not an NDK: ${ndk_toolchain} is missing")
endif()
# Kept for reconfigures and try-compile projects, which may run without the
# environment variable.
set(VANTOR_ANDROID_NDK ${VANTOR_ANDROID_NDK} CACHE PATH "Android's NDK")
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTOR_ANDROID_NDK)
include(${ndk_toolchain})
