# cmake -DDIR=... -DOUT=... -P AllHeaders.cmake: a header that includes every
# header of DIR (the ones javac -h wrote for the host's classes).
file(GLOB headers ${DIR}/*.h)
set(text "")
foreach(h ${headers})
  string(APPEND text "#include \"${h}\"\n")
endforeach()
file(WRITE ${OUT} "${text}")
