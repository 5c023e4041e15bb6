# The Movie menu check, whose movie is saved as numbered PNG frames another program must read:
# the running check (PROGRAM, ARGS, OUTPUT, FRESH_HOME as ProgramRuns.cmake takes them) writes
# SHOTS/movie/frame001.png to frame005.png, and ImageMagick (CONVERT) must read each as a
# picture of the frame stack's size.
# cmake -DCONVERT=c -DSHOTS=dir -DPROGRAM=p -DARGS=a -DOUTPUT=regex -DFRESH_HOME=dir -P MovieFrames.cmake
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${PROGRAM}" "-DARGS=${ARGS}" -DSTATUS=0 "-DOUTPUT=${OUTPUT}"
          "-DFRESH_HOME=${FRESH_HOME}" -P "${CMAKE_CURRENT_LIST_DIR}/ProgramRuns.cmake"
  RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the Movie menu check failed")
endif()
foreach(i 1 2 3 4 5)
  execute_process(
    COMMAND "${CONVERT}" "${SHOTS}/movie/frame00${i}.png" -format "%w x %h" info:
    RESULT_VARIABLE read OUTPUT_VARIABLE size ERROR_VARIABLE why)
  if(NOT read EQUAL 0 OR NOT size STREQUAL "216 x 144")
    message(FATAL_ERROR "ImageMagick does not read frame00${i}.png as a 216 x 144 picture: ${size} ${why}")
  endif()
endforeach()
message(STATUS "ImageMagick read the 5 numbered PNG frames")
