# The pinned source archives of the from-source build (cmake/SourceArchive.cmake),
# offline through file:// addresses: a good archive unpacks and its top folder
# is the source; a wrong checksum stops with the file named and unpacks
# nothing; a new pin or a new list of paths unpacks again, as does a folder
# gone; a damaged download is fetched again;
# Debian's patch series applies in order but the skipped ones, and a patch
# that does not apply stops.
# cmake -DROOT=PROJECT -DWORK=DIR -P source_archive_test.cmake
cmake_minimum_required(VERSION 3.20)
if(MODE STREQUAL "fetch")
  set(VANTOR_SOURCE_DIR ${WORK}/sources)
  set(VANTOR_SOURCE_DOWNLOADS ${WORK}/downloads)
  include(${ROOT}/cmake/SourceArchive.cmake)
  set(demo_skip_patches ${SKIP})
  set(demo_extract ${EXTRACT})
  vantor_source(demo 1.0 ${URL} ${SHA256} ${PATCHES_URL} ${PATCHES_SHA256})
  message("SOURCE_DIR=${demo_SOURCE_DIR}")
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/make/demo-1.0 ${WORK}/make/demo-2.0)
file(WRITE ${WORK}/make/demo-1.0/demo.c "one\n")
file(WRITE ${WORK}/make/demo-2.0/demo.c "two\n")
foreach(v 1.0 2.0)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${WORK}/demo-${v}.tar.gz demo-${v}
                  WORKING_DIRECTORY ${WORK}/make COMMAND_ERROR_IS_FATAL ANY)
  file(SHA256 ${WORK}/demo-${v}.tar.gz sha_${v})
endforeach()
string(REPEAT 0 64 wrong)

# fetch(URL SHA256 EXPECT_OK [PATCHES_URL PATCHES_SHA256 SKIP]); EXTRACT, when
# set, lists the only paths to unpack.
function(fetch url sha256 expect_ok)
  set(patches -DPATCHES_URL=- -DPATCHES_SHA256=- "-DEXTRACT=${EXTRACT}")
  if(ARGC GREATER 3)
    set(patches -DPATCHES_URL=${ARGV3} -DPATCHES_SHA256=${ARGV4} -DSKIP=${ARGV5} "-DEXTRACT=${EXTRACT}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DMODE=fetch -DROOT=${ROOT} -DWORK=${WORK} -DURL=${url}
                          -DSHA256=${sha256} ${patches} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "fetching ${url} failed: ${out}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "fetching ${url} with checksum ${sha256} succeeded: ${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_source content)
  if(NOT out MATCHES "SOURCE_DIR=${WORK}/sources/demo/demo-[0-9.]+\n")
    message(FATAL_ERROR "the source folder is not the archive's top folder: ${out}")
  endif()
  string(REGEX MATCH "SOURCE_DIR=([^\n]*)" _ "${out}")
  file(READ ${CMAKE_MATCH_1}/demo.c got)
  if(NOT got STREQUAL "${content}\n")
    message(FATAL_ERROR "demo.c holds '${got}', not '${content}'")
  endif()
endfunction()

# A wrong checksum: an error naming the file, nothing kept.
fetch(file://${WORK}/demo-1.0.tar.gz ${wrong} FALSE)
if(NOT out MATCHES "demo-1.0.tar.gz")
  message(FATAL_ERROR "the checksum error does not name the file: ${out}")
endif()
if(EXISTS ${WORK}/sources/demo OR EXISTS ${WORK}/downloads/demo-1.0.tar.gz OR EXISTS ${WORK}/downloads/demo-1.0.tar.gz.part)
  message(FATAL_ERROR "an archive with a wrong checksum was kept or unpacked")
endif()

fetch(file://${WORK}/demo-1.0.tar.gz ${sha_1.0} TRUE)
expect_source(one)
# A new pin replaces the unpacked source.
fetch(file://${WORK}/demo-2.0.tar.gz ${sha_2.0} TRUE)
expect_source(two)
if(EXISTS ${WORK}/sources/demo/demo-1.0)
  message(FATAL_ERROR "the old source is still beside the new one")
endif()
# A damaged archive in the download folder is fetched again, not unpacked.
file(WRITE ${WORK}/downloads/demo-1.0.tar.gz "damaged")
fetch(file://${WORK}/demo-1.0.tar.gz ${sha_1.0} TRUE)
expect_source(one)
# Gone from its address after that: the kept, checked archive serves.
file(REMOVE ${WORK}/demo-1.0.tar.gz ${WORK}/sources/demo.sha256)
fetch(file://${WORK}/demo-1.0.tar.gz ${sha_1.0} TRUE)
expect_source(one)
# Fewer paths unpacked, then all again: each change of the list unpacks anew.
file(WRITE ${WORK}/make/demo-1.0/extra.h "extra\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${WORK}/demo-1.0.tar.gz demo-1.0
                WORKING_DIRECTORY ${WORK}/make COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${WORK}/demo-1.0.tar.gz sha_1.0)
set(EXTRACT */demo.c)
fetch(file://${WORK}/demo-1.0.tar.gz ${sha_1.0} TRUE)
expect_source(one)
if(EXISTS ${WORK}/sources/demo/demo-1.0/extra.h)
  message(FATAL_ERROR "a path outside the list was unpacked")
endif()
unset(EXTRACT)
fetch(file://${WORK}/demo-1.0.tar.gz ${sha_1.0} TRUE)
if(NOT EXISTS ${WORK}/sources/demo/demo-1.0/extra.h)
  message(FATAL_ERROR "the whole archive asked for after a partial unpack left the partial one")
endif()
# An unpacked folder that is gone is unpacked again.
file(REMOVE_RECURSE ${WORK}/sources/demo)
fetch(file://${WORK}/demo-1.0.tar.gz ${sha_1.0} TRUE)
expect_source(one)

# Debian's series: comments and blank lines skipped, patches in order (the
# second builds on the first), a skipped one left out.
file(MAKE_DIRECTORY ${WORK}/make/debian/patches)
file(WRITE ${WORK}/make/debian/patches/series "# fixes\n\nfirst.patch\nsecond.patch -p1\nother-flavour.patch\n")
file(WRITE ${WORK}/make/debian/patches/first.patch
     "--- a/demo.c\n+++ b/demo.c\n@@ -1 +1 @@\n-one\n+one patched\n")
file(WRITE ${WORK}/make/debian/patches/second.patch
     "--- a/demo.c\n+++ b/demo.c\n@@ -1 +1,2 @@\n one patched\n+and again\n")
file(WRITE ${WORK}/make/debian/patches/other-flavour.patch
     "--- a/demo.c\n+++ b/demo.c\n@@ -1 +1 @@\n-not there\n+never\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cJf ${WORK}/demo.debian.tar.xz debian
                WORKING_DIRECTORY ${WORK}/make COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${WORK}/demo.debian.tar.xz sha_debian)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${WORK}/demo-1.0.tar.gz demo-1.0
                WORKING_DIRECTORY ${WORK}/make COMMAND_ERROR_IS_FATAL ANY)
fetch(file://${WORK}/demo-1.0.tar.gz ${sha_1.0} TRUE file://${WORK}/demo.debian.tar.xz ${sha_debian}
      other-flavour.patch)
expect_source("one patched\nand again")
if(NOT out MATCHES "2 of Debian's patches applied")
  message(FATAL_ERROR "not two patches applied: ${out}")
endif()
# The same series without the skip: the patch that does not apply stops, named.
fetch(file://${WORK}/demo-1.0.tar.gz ${sha_1.0} FALSE file://${WORK}/demo.debian.tar.xz ${sha_debian} "")
if(NOT out MATCHES "other-flavour.patch does not apply")
  message(FATAL_ERROR "the failing patch is not named: ${out}")
endif()
message(STATUS "source archives: all cases passed")
