# The third-party libraries built from pinned sources, for a target without
# Debian's packages: Android, whose NDK has only zlib, EGL, GLES 2.0, the log
# library and the JNI headers. Read when VANTOR_DEPS_FROM_SOURCE is on (the
# android-arm64 preset turns it on). Each library ends as the target the
# engine links in the normal build (PkgConfig::LUAJIT, tolua, cjson, ...), so
# nothing else in the project knows where its libraries come from.
include(ExternalProject)

# Every source, once: name, version, URL, SHA-256, and Debian's patches to it
# (URL, SHA-256, or - -). The .orig tarballs of the versions Debian 12 ships
# and their .debian tarballs, from Debian's archive (stable names and
# checksums; the files `apt-get source` takes): every patch of the series is
# applied, Debian's security fixes among them, except those that
# ID_skip_patches names. OpenSSL is the upstream release of Debian 12's, without
# Debian's changes to its defaults.
set(debian_pool https://deb.debian.org/debian/pool/main)
set(debian_security_pool https://deb.debian.org/debian-security/pool/updates/main)
set(VANTOR_SOURCES
  luajit 2.1.0~beta3+git20220320
    ${debian_pool}/l/luajit/luajit_2.1.0~beta3+git20220320+dfsg.orig.tar.gz
    b4d18d2c5e663682bc7f473797e3ceaca8193e112824a5bdfa3e468d98618678
    ${debian_pool}/l/luajit/luajit_2.1.0~beta3+git20220320+dfsg-4.1+deb12u1.debian.tar.xz
    59c6b0aae91f9debe37045812d6fb99b39f41deb7d1b254467ed3d3d417352dd
  tolua++ 1.0.93
    ${debian_pool}/t/tolua++/tolua++_1.0.93.orig.tar.bz2
    90df1eeb8354941ca65663dcf28658b67d3aa41daa71133bdd20c35abb1bcaba
    ${debian_pool}/t/tolua++/tolua++_1.0.93-5.debian.tar.xz
    e3f341966c09221d9ffc80d7113906dae6ae9944d1b3d147b88d52d4d81ad6f3
  lua-cjson 2.1.0
    ${debian_pool}/l/lua-cjson/lua-cjson_2.1.0+dfsg.orig.tar.gz
    94f1fce36742cf00e99c5071b309b9f71e6e7daf60a7151f7bf4ac0a97259ac4
    ${debian_pool}/l/lua-cjson/lua-cjson_2.1.0+dfsg-2.2.debian.tar.xz
    2b6fb37c00e0d1faf671b1e68f80478a7048fb49e356748a48e54996f12377cc
  minizip 1.1
    ${debian_pool}/m/minizip/minizip_1.1.orig.tar.xz
    7d8da446d3b6799e7851f077a66551a46b80fc3de708549e79dbd3e49e842ba1
    ${debian_pool}/m/minizip/minizip_1.1-8+deb12u1.debian.tar.xz
    1a6f0cec9d51b9485d7a2f6c6fcf8240ab716854fe4640790838451f9f4b90fa
  box2d 2.4.1
    ${debian_pool}/b/box2d/box2d_2.4.1.orig.tar.gz
    d6b4650ff897ee1ead27cf77a5933ea197cbeef6705638dd181adc2e816b23c2
    ${debian_pool}/b/box2d/box2d_2.4.1-3.debian.tar.xz
    d4952667b01f6a24beced58df8d109413866605683f991b0908b050976af161d
  sqlite3 3.40.1
    ${debian_pool}/s/sqlite3/sqlite3_3.40.1.orig.tar.xz
    aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655
    ${debian_pool}/s/sqlite3/sqlite3_3.40.1-2+deb12u2.debian.tar.xz
    0843bc12e4364076477935ce313a6d0796fd899a989ff18ebb6545540e10e4ca
  curl 7.88.1
    ${debian_pool}/c/curl/curl_7.88.1.orig.tar.gz
    cdb38b72e36bc5d33d5b8810f8018ece1baa29a8f215b4495e495ded82bbf3c7
    ${debian_security_pool}/c/curl/curl_7.88.1-10+deb12u5.debian.tar.xz
    688fbc081e03115d360e93267a7e5231b11a01b82c3c7254ea1e9509f2989c93
  openssl 3.0.17
    ${debian_pool}/o/openssl/openssl_3.0.17.orig.tar.gz
    dfdd77e4ea1b57ff3a6dbde6b0bdc3f31db5ac99e7fdd4eaf9e1fbb6ec2db8ce
    - -
  libpng 1.6.39
    ${debian_pool}/libp/libpng1.6/libpng1.6_1.6.39.orig.tar.gz
    a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441
    ${debian_security_pool}/libp/libpng1.6/libpng1.6_1.6.39-2+deb12u3.debian.tar.xz
    92e2c156f9be57eab8bc6cbe8c07ad1fc8323e1945bfa284da8592d749faa962
  freetype 2.12.1
    ${debian_pool}/f/freetype/freetype_2.12.1+dfsg.orig.tar.xz
    7dedb6b9adf331559daea614a83b8de42a753e685ec8e1c4bdb4529eb880b0d1
    ${debian_pool}/f/freetype/freetype_2.12.1+dfsg-5+deb12u4.debian.tar.xz
    c625a97a78e4c74acd32e5b63b3973c9ea8a5c3d7b7f8f7c02def4421589c61b
  # Headers only: the engine's desktop window and sound code opens SDL at run
  # time, and a target without SDL (Android) never finds it there.
  sdl2 2.26.5
    ${debian_pool}/libs/libsdl2/libsdl2_2.26.5+dfsg.orig.tar.gz
    b3f2c822151804125d08db94c65852f711c2e5df2145a59da120748dc32eb9c3
    - -
  sdl2_mixer 2.6.2
    ${debian_pool}/libs/libsdl2-mixer/libsdl2-mixer_2.6.2+dfsg.orig.tar.xz
    648d9545a92a4839b5edecc775d54608516bc8963d609a8d2193df94518ca072
    - -
)

# Debian's flavours of curl for its other TLS libraries, and FreeType's
# patches to its demos and documents, which are other tarballs.
set(curl_skip_patches 90_gnutls.patch 99_nss.patch)
set(freetype_skip_patches no-web-fonts.patch hide-donations-information.patch CVE-2022-31782.patch hardening.patch)
# Only the headers of SDL are unpacked.
set(sdl2_extract */include/*)
set(sdl2_mixer_extract */include/*)

include(${CMAKE_CURRENT_LIST_DIR}/SourceArchive.cmake)

set(sources)
while(VANTOR_SOURCES)
  list(POP_FRONT VANTOR_SOURCES name version url sha256 patches_url patches_sha256)
  vantor_source(${name} ${version} ${url} ${sha256} ${patches_url} ${patches_sha256})
  list(APPEND sources "${name} ${version}")
endwhile()
list(JOIN sources ", " sources)
message(STATUS "Sources: ${sources}")

set(VANTOR_DEPS_PREFIX ${CMAKE_BINARY_DIR}/deps)
set(VANTOR_DEPS_JOBS 4 CACHE STRING "Parallel jobs of each dependency's own make")
# Imported targets name their include folders before the builds fill them.
file(MAKE_DIRECTORY ${VANTOR_DEPS_PREFIX}/include/freetype2)

# The compiler's target and sysroot as flags, for the builds that take a plain
# compiler command (LuaJIT's makefile, OpenSSL's Configure).
set(target_c_flags)
if(CMAKE_C_COMPILER_TARGET)
  list(APPEND target_c_flags ${CMAKE_C_COMPILE_OPTIONS_TARGET}${CMAKE_C_COMPILER_TARGET})
endif()
if(CMAKE_SYSROOT)
  list(APPEND target_c_flags ${CMAKE_C_COMPILE_OPTIONS_SYSROOT}${CMAKE_SYSROOT})
endif()
list(JOIN target_c_flags " " target_c_flags)

# The CMake-built libraries configure with this build's toolchain, static and
# position independent (they end inside libvantor.so).
set(dep_cmake_args
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX=${VANTOR_DEPS_PREFIX}
  -DCMAKE_INSTALL_LIBDIR=lib
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON
  -DBUILD_SHARED_LIBS=OFF)
if(CMAKE_TOOLCHAIN_FILE)
  list(APPEND dep_cmake_args -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
else()
  list(APPEND dep_cmake_args -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
endif()
foreach(var ANDROID_NDK VANTOR_ANDROID_NDK ANDROID_ABI ANDROID_PLATFORM ANDROID_STL VANTOR_ARM64_SYSROOT
            CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER)
  if(${var})
    list(APPEND dep_cmake_args -D${var}=${${var}})
  endif()
endforeach()

# imported_static(TARGET LIBRARY BUILD INCLUDE_DIRS... [LINKS libs...]): a
# static library that the external project BUILD makes.
function(imported_static target library build)
  cmake_parse_arguments(arg "" "" "LINKS" ${ARGN})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${library}
    INTERFACE_INCLUDE_DIRECTORIES "${arg_UNPARSED_ARGUMENTS}"
    INTERFACE_LINK_LIBRARIES "${arg_LINKS}")
  add_dependencies(${target} ${build})
endfunction()

find_package(ZLIB REQUIRED)

# LuaJIT with its own makefile: buildvm runs on the build machine (HOST_CC,
# 64-bit like the target), the library's objects are cross-compiled.
ExternalProject_Add(luajit_build
  SOURCE_DIR ${luajit_SOURCE_DIR}
  DOWNLOAD_COMMAND ""
  BUILD_IN_SOURCE TRUE
  CONFIGURE_COMMAND ""
  BUILD_COMMAND make -C src -j${VANTOR_DEPS_JOBS} libluajit.a
    HOST_CC=cc CROSS= CC=${CMAKE_C_COMPILER} BUILDMODE=static
    "TARGET_AR=${CMAKE_AR} rcus" TARGET_STRIP=${CMAKE_STRIP} TARGET_SYS=Linux
    "TARGET_FLAGS=${target_c_flags}" TARGET_CFLAGS=-fPIC
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${luajit_SOURCE_DIR}/src/libluajit.a)
imported_static(PkgConfig::LUAJIT ${luajit_SOURCE_DIR}/src/libluajit.a luajit_build ${luajit_SOURCE_DIR}/src
                LINKS m ${CMAKE_DL_LIBS})

# OpenSSL with its Configure: libcrypto for the engine, libssl for curl.
if(ANDROID)
  # Configure's Android targets take the NDK's clang from PATH and the API
  # level as a definition.
  set(openssl_arch_arm64-v8a arm64)
  set(openssl_arch_armeabi-v7a arm)
  set(openssl_arch_x86_64 x86_64)
  set(openssl_arch_x86 x86)
  get_filename_component(ndk_bin ${CMAKE_C_COMPILER} DIRECTORY)
  set(openssl_configure ${CMAKE_COMMAND} -E env ANDROID_NDK_ROOT=${ANDROID_NDK} "PATH=${ndk_bin}:$ENV{PATH}"
      perl ${openssl_SOURCE_DIR}/Configure android-${openssl_arch_${ANDROID_ABI}}
      -D__ANDROID_API__=${CMAKE_SYSTEM_VERSION})
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(openssl_configure perl ${openssl_SOURCE_DIR}/Configure linux-aarch64
      CC=${CMAKE_C_COMPILER} AR=${CMAKE_AR} RANLIB=${CMAKE_RANLIB})
else()
  set(openssl_configure perl ${openssl_SOURCE_DIR}/Configure linux-${CMAKE_SYSTEM_PROCESSOR}
      CC=${CMAKE_C_COMPILER} AR=${CMAKE_AR} RANLIB=${CMAKE_RANLIB})
endif()
ExternalProject_Add(openssl_build
  SOURCE_DIR ${openssl_SOURCE_DIR}
  DOWNLOAD_COMMAND ""
  CONFIGURE_COMMAND ${openssl_configure} no-shared no-tests -fPIC
    --prefix=${VANTOR_DEPS_PREFIX} --libdir=lib --openssldir=/etc/ssl
  BUILD_COMMAND make -j${VANTOR_DEPS_JOBS} build_libs
  INSTALL_COMMAND make install_dev
  BUILD_BYPRODUCTS ${VANTOR_DEPS_PREFIX}/lib/libcrypto.a ${VANTOR_DEPS_PREFIX}/lib/libssl.a)
imported_static(OpenSSL::Crypto ${VANTOR_DEPS_PREFIX}/lib/libcrypto.a openssl_build ${VANTOR_DEPS_PREFIX}/include
                LINKS Threads::Threads ${CMAKE_DL_LIBS})
add_library(PkgConfig::LIBCRYPTO ALIAS OpenSSL::Crypto)

# libcurl is opened at run time (engine/io/CurlLibrary.h), so it is the one
# shared library here; it carries its own static OpenSSL. Certificates are
# checked against the system's store, named here since a cross-build cannot
# look for it.
if(ANDROID)
  set(curl_ca -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=/system/etc/security/cacerts)
else()
  set(curl_ca -DCURL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt -DCURL_CA_PATH=/etc/ssl/certs)
endif()
ExternalProject_Add(curl_build
  SOURCE_DIR ${curl_SOURCE_DIR}
  DOWNLOAD_COMMAND ""
  DEPENDS openssl_build
  CMAKE_ARGS ${dep_cmake_args} -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF
    -DENABLE_MANUAL=OFF -DCURL_USE_OPENSSL=ON -DOPENSSL_USE_STATIC_LIBS=ON
    -DOPENSSL_INCLUDE_DIR=${VANTOR_DEPS_PREFIX}/include
    -DOPENSSL_CRYPTO_LIBRARY=${VANTOR_DEPS_PREFIX}/lib/libcrypto.a
    -DOPENSSL_SSL_LIBRARY=${VANTOR_DEPS_PREFIX}/lib/libssl.a
    -DCURL_ZLIB=ON -DCURL_DISABLE_LDAP=ON -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF ${curl_ca}
  BUILD_BYPRODUCTS ${VANTOR_DEPS_PREFIX}/lib/libcurl.so)
add_library(curl_headers INTERFACE)
target_include_directories(curl_headers INTERFACE ${curl_SOURCE_DIR}/include)
add_dependencies(curl_headers curl_build)

ExternalProject_Add(box2d_build
  SOURCE_DIR ${box2d_SOURCE_DIR}
  DOWNLOAD_COMMAND ""
  CMAKE_ARGS ${dep_cmake_args} -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
  BUILD_BYPRODUCTS ${VANTOR_DEPS_PREFIX}/lib/libbox2d.a)
imported_static(box2d ${VANTOR_DEPS_PREFIX}/lib/libbox2d.a box2d_build ${box2d_SOURCE_DIR}/include)
set(BOX2D_LIBRARY box2d)

ExternalProject_Add(libpng_build
  SOURCE_DIR ${libpng_SOURCE_DIR}
  DOWNLOAD_COMMAND ""
  CMAKE_ARGS ${dep_cmake_args} -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
  BUILD_BYPRODUCTS ${VANTOR_DEPS_PREFIX}/lib/libpng16.a)
imported_static(PNG::PNG ${VANTOR_DEPS_PREFIX}/lib/libpng16.a libpng_build ${VANTOR_DEPS_PREFIX}/include
                LINKS ZLIB::ZLIB m)

# FreeType draws the labels from TrueType fonts; its optional decoders
# (compressed fonts, colour bitmaps, HarfBuzz) are left out.
ExternalProject_Add(freetype_build
  SOURCE_DIR ${freetype_SOURCE_DIR}
  DOWNLOAD_COMMAND ""
  CMAKE_ARGS ${dep_cmake_args} -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  BUILD_BYPRODUCTS ${VANTOR_DEPS_PREFIX}/lib/libfreetype.a)
imported_static(Freetype::Freetype ${VANTOR_DEPS_PREFIX}/lib/libfreetype.a freetype_build
                ${VANTOR_DEPS_PREFIX}/include/freetype2)

# SQLite's source tree makes its one-file amalgamation with tclsh on the
# build machine; that file is compiled here for the target.
set(sqlite_dir ${CMAKE_BINARY_DIR}/sqlite-amalgamation)
ExternalProject_Add(sqlite_amalgamation
  SOURCE_DIR ${sqlite3_SOURCE_DIR}
  BINARY_DIR ${sqlite_dir}
  DOWNLOAD_COMMAND ""
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env CC=cc ${sqlite3_SOURCE_DIR}/configure --disable-tcl
  BUILD_COMMAND make sqlite3.c
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${sqlite_dir}/sqlite3.c ${sqlite_dir}/sqlite3.h)
add_library(vantor_sqlite3 STATIC ${sqlite_dir}/sqlite3.c)
add_dependencies(vantor_sqlite3 sqlite_amalgamation)
target_include_directories(vantor_sqlite3 PUBLIC ${sqlite_dir})
target_link_libraries(vantor_sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
add_library(SQLite::SQLite3 ALIAS vantor_sqlite3)

# A source unpacked again (a new pin or new patches) builds again from its
# configure step.
foreach(pair luajit:luajit_build openssl:openssl_build curl:curl_build box2d:box2d_build
             libpng:libpng_build freetype:freetype_build sqlite3:sqlite_amalgamation)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 build)
  ExternalProject_Add_StepDependencies(${build} configure ${VANTOR_SOURCE_DIR}/${source}.sha256)
endforeach()

# The small ones compile from their source lists; their own warnings are not
# this project's.
add_library(vantor_minizip STATIC ${minizip_SOURCE_DIR}/ioapi.c ${minizip_SOURCE_DIR}/unzip.c
            ${minizip_SOURCE_DIR}/zip.c)
target_include_directories(vantor_minizip PUBLIC ${minizip_SOURCE_DIR})
target_link_libraries(vantor_minizip PUBLIC ZLIB::ZLIB)
if(ANDROID)
  # Bionic before API 24 has no fopen64; off_t is 64 bits on 64-bit Android.
  target_compile_definitions(vantor_minizip PRIVATE IOAPI_NO_64)
endif()
add_library(PkgConfig::MINIZIP ALIAS vantor_minizip)

file(GLOB tolua_sources ${tolua___SOURCE_DIR}/src/lib/*.c)
add_library(tolua STATIC ${tolua_sources})
target_include_directories(tolua PUBLIC ${tolua___SOURCE_DIR}/include)
target_link_libraries(tolua PUBLIC PkgConfig::LUAJIT)

# lua-cjson brings its own luaL_setfuncs for Lua 5.1, which LuaJIT already
# has (with the 5.2 macros of lauxlib.h, luaL_newlib among them): compiled
# from a copy that keeps LuaJIT's.
file(READ ${lua_cjson_SOURCE_DIR}/lua_cjson.c cjson_source)
set(cjson_compat "#if !defined(LUA_VERSION_NUM) || LUA_VERSION_NUM < 502")
string(FIND "${cjson_source}" "${cjson_compat}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "lua_cjson.c has no Lua 5.1 luaL_setfuncs block to leave out: check the lua-cjson source")
endif()
string(REPLACE "${cjson_compat}" "#if !defined(luaL_newlib) && (!defined(LUA_VERSION_NUM) || LUA_VERSION_NUM < 502)"
       cjson_source "${cjson_source}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/lua-cjson/lua_cjson.c CONTENT "${cjson_source}" @ONLY)
add_library(cjson STATIC ${CMAKE_BINARY_DIR}/lua-cjson/lua_cjson.c ${lua_cjson_SOURCE_DIR}/strbuf.c
            ${lua_cjson_SOURCE_DIR}/fpconv.c)
target_include_directories(cjson PUBLIC ${lua_cjson_SOURCE_DIR})
target_link_libraries(cjson PUBLIC PkgConfig::LUAJIT)

foreach(target vantor_sqlite3 vantor_minizip tolua cjson)
  target_compile_options(${target} PRIVATE -w)
endforeach()

# What the target's own system has: EGL and GLES 2.0 (the NDK's, or the
# stand-in sysroot's), and the JNI headers.
find_library(EGL_LIBRARY EGL REQUIRED)
find_library(GLES2_LIBRARY GLESv2 REQUIRED)
add_library(PkgConfig::EGL INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::EGL PROPERTIES INTERFACE_LINK_LIBRARIES ${EGL_LIBRARY})
add_library(PkgConfig::GLES2 INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::GLES2 PROPERTIES INTERFACE_LINK_LIBRARIES ${GLES2_LIBRARY})

add_library(jni_headers INTERFACE)
if(NOT ANDROID)
  # jni.h and jni_md.h do not depend on the CPU: the build machine's JDK has them.
  find_package(Java REQUIRED COMPONENTS Development)
  get_filename_component(javac_real ${Java_JAVAC_EXECUTABLE} REALPATH)
  get_filename_component(java_home ${javac_real} DIRECTORY)
  get_filename_component(java_home ${java_home} DIRECTORY)
  target_include_directories(jni_headers INTERFACE ${java_home}/include ${java_home}/include/linux)
endif()

add_library(sdl_headers INTERFACE)
target_include_directories(sdl_headers INTERFACE ${sdl2_SOURCE_DIR}/include ${sdl2_mixer_SOURCE_DIR}/include)
