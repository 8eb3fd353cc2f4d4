# vantor_module(NAME LIBS...): an object library from the .cpp files of the
# current folder. Its objects go into the static library of its layer
# (engine or vantor_core) and into libvantor.so.
function(vantor_module name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/engine/")
    set(layer VANTOR_ENGINE_MODULES)
  else()
    set(layer VANTOR_SYSTEM_MODULES)
  endif()
  set_property(GLOBAL APPEND PROPERTY ${layer} ${name})
  set_property(GLOBAL APPEND PROPERTY ${layer}_LIBS ${ARGN})
endfunction()

# vantor_layer(NAME PROPERTY DEPS...): a static library from the modules listed
# in PROPERTY.
function(vantor_layer name property)
  get_property(modules GLOBAL PROPERTY ${property})
  if(NOT modules)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  set(objects)
  foreach(m ${modules})
    list(APPEND objects $<TARGET_OBJECTS:${m}>)
  endforeach()
  add_library(${name} STATIC ${objects})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  get_property(libs GLOBAL PROPERTY ${property}_LIBS)
  list(REMOVE_DUPLICATES libs)
  list(REMOVE_ITEM libs ${name})
  target_link_libraries(${name} PUBLIC ${libs} ${ARGN})
endfunction()

# vantor_test_program(VAR TARGET): in VAR, the program that test drivers start
# for TARGET: its file, or under a cross-build a launcher that starts it
# through the emulator (CMAKE_CROSSCOMPILING_EMULATOR), so that drivers need
# no binfmt handler and never guess how to run it.
function(vantor_test_program var target)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  set(launcher ${CMAKE_BINARY_DIR}/emulated/${target})
  set(words)
  foreach(word ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
    list(APPEND words "'${word}'")
  endforeach()
  list(JOIN words " " command)
  file(GENERATE OUTPUT ${launcher} CONTENT "#!/bin/sh\nexec ${command} \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(${var} ${launcher} PARENT_SCOPE)
endfunction()
