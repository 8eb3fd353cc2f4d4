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
    set_property(GLOBAL APPEND PROPERTY VANTOR_ENGINE_MODULES ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY VANTOR_SYSTEM_MODULES ${name})
  endif()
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
  # Read at configure time: a generator expression here would reach the
  # shared library's link line unevaluated.
  foreach(m ${modules})
    get_target_property(libs ${m} INTERFACE_LINK_LIBRARIES)
    if(libs)
      target_link_libraries(${name} PUBLIC ${libs})
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
