# Third-party libraries, from Debian packages (scripts/setup.sh), or with
# VANTOR_DEPS_FROM_SOURCE built from their pinned sources.
# The one switch for the platform log: the engine's log goes to Android's
# log (logcat) instead of standard error.
option(VANTOR_LOGCAT "The engine's log goes to Android's log (logcat)" ${ANDROID})
if(VANTOR_LOGCAT)
  add_compile_definitions(VANTOR_LOGCAT=1)
  link_libraries(log)
endif()
option(VANTOR_DEPS_FROM_SOURCE
       "Build the third-party libraries from their pinned sources (cmake/SourceDependencies.cmake) instead of Debian's packages"
       ${ANDROID})
if(ANDROID AND NOT VANTOR_DEPS_FROM_SOURCE)
  # The NDK has zlib, EGL, GLES 2.0, the log and the JNI headers, nothing else.
  message(FATAL_ERROR "The Android build takes its libraries from source: configure with -DVANTOR_DEPS_FROM_SOURCE=ON "
          "(the preset android-arm64 does).")
endif()
find_package(Threads REQUIRED)
if(VANTOR_DEPS_FROM_SOURCE)
  # Only the library: the host command, the samples and the tests need the
  # desktop's packages.
  include(${CMAKE_CURRENT_LIST_DIR}/SourceDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(GTest REQUIRED)
if(NOT DEFINED ENV{JAVA_HOME})
  # The JDK of the javac on PATH (Debian's OpenJDK from scripts/setup.sh).
  find_program(JAVAC_EXECUTABLE javac REQUIRED)
  get_filename_component(javac_real ${JAVAC_EXECUTABLE} REALPATH)
  get_filename_component(java_bin ${javac_real} DIRECTORY)
  get_filename_component(JAVA_HOME ${java_bin} DIRECTORY)
  set(ENV{JAVA_HOME} ${JAVA_HOME})
endif()
find_package(Java REQUIRED COMPONENTS Development)
if(VANTOR_TARGET_JAVA_HOME)
  # A cross-build: the build machine's javac compiles the Java sources; the
  # library and the tests take the target's JDK, its java run through the
  # emulator.
  set(JAVA_HOME ${VANTOR_TARGET_JAVA_HOME})
  find_package(JNI REQUIRED COMPONENTS JVM)
  set(VANTOR_JAVA ${CMAKE_CROSSCOMPILING_EMULATOR} ${VANTOR_TARGET_JAVA_HOME}/bin/java)
else()
  find_package(JNI REQUIRED COMPONENTS JVM)
  set(VANTOR_JAVA ${Java_JAVA_EXECUTABLE})
endif()
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES2 REQUIRED IMPORTED_TARGET glesv2)
# The desktop window, its input and real sound.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)

# tolua++ ships as a static library built against the Lua 5.1 API; it is
# linked against LuaJIT here, which provides that API.
find_library(TOLUA_LIBRARY NAMES tolua++5.1 REQUIRED)
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
add_library(tolua STATIC IMPORTED GLOBAL)
set_target_properties(tolua PROPERTIES IMPORTED_LOCATION ${TOLUA_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${TOLUA_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES PkgConfig::LUAJIT)

# lua-cjson: the shared build resolves the Lua API from LuaJIT at load time.
find_library(CJSON_LIBRARY NAMES lua5.1-cjson REQUIRED)
find_path(CJSON_INCLUDE_DIR lua-cjson.h PATHS /usr/include/lua5.1 REQUIRED)
add_library(cjson SHARED IMPORTED GLOBAL)
set_target_properties(cjson PROPERTIES IMPORTED_LOCATION ${CJSON_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${CJSON_INCLUDE_DIR})

find_library(BOX2D_LIBRARY NAMES box2d REQUIRED)
find_package(benchmark QUIET)

# The library only needs the JNI headers: the Java VM that loads it provides
# the functions. Tests that start a VM themselves link JNI::JVM.
add_library(jni_headers INTERFACE)
target_include_directories(jni_headers INTERFACE ${JNI_INCLUDE_DIRS})

# SDL (the desktop window and sound) and curl (the HTTP transport) are opened
# at run time by the engine when first needed (engine/base/SharedLibrary.h),
# so the engine takes only their headers; tests that call them link them.
add_library(sdl_headers INTERFACE)
target_include_directories(sdl_headers INTERFACE ${SDL2_INCLUDE_DIRS} ${SDL2_MIXER_INCLUDE_DIRS})
target_compile_options(sdl_headers INTERFACE ${SDL2_CFLAGS_OTHER})
add_library(curl_headers INTERFACE)
target_include_directories(curl_headers INTERFACE ${CURL_INCLUDE_DIRS})
