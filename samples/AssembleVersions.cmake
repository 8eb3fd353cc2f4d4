# cmake -DBASE=DIR -DOUT=DIR -DVERSIONS="DIR|DIR..." -P AssembleVersions.cmake
# Builds the full resource folder of each later version into OUT/N: the
# previous version's folder, then the version's own files over it, less the
# paths its removed.txt lists (removed.txt itself is not a resource).
string(REPLACE "|" ";" VERSIONS "${VERSIONS}")
file(REMOVE_RECURSE ${OUT})
set(previous ${BASE})
foreach(version ${VERSIONS})
  get_filename_component(number ${version} NAME)
  set(target ${OUT}/${number})
  file(COPY ${previous}/ DESTINATION ${target})
  # By content: file(COPY) would skip a changed file whose time stamp equals
  # the previous version's.
  file(GLOB_RECURSE changed RELATIVE ${version} ${version}/*)
  list(REMOVE_ITEM changed removed.txt)
  foreach(path ${changed})
    configure_file(${version}/${path} ${target}/${path} COPYONLY)
  endforeach()
  if(EXISTS ${version}/removed.txt)
    file(STRINGS ${version}/removed.txt removed)
    foreach(path ${removed})
      if(NOT EXISTS ${target}/${path})
        message(FATAL_ERROR "${version}/removed.txt: ${path} is not in the previous version")
      endif()
      file(REMOVE ${target}/${path})
    endforeach()
  endif()
  set(previous ${target})
endforeach()
