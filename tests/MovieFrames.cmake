# The Movie menu check, whose frames and movies other programs must read: the running check
# (PROGRAM, ARGS, OUTPUT, FRESH_HOME as ProgramRuns.cmake takes them) writes
# SHOTS/movie/frame001.png to frame005.png, which ImageMagick (CONVERT) must read each as a
# picture of the frame stack's size, and SHOTS/movie.mp4 and SHOTS/movie.webm, in which ffprobe
# (FFPROBE) must count the 5 frames of that size.
# cmake -DCONVERT=c -DFFPROBE=f -DSHOTS=dir -DPROGRAM=p -DARGS=a -DOUTPUT=regex -DFRESH_HOME=dir -P MovieFrames.cmake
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
foreach(movie movie.mp4 movie.webm)
  execute_process(
    COMMAND "${FFPROBE}" -v error -select_streams v:0 -count_frames
            -show_entries stream=width,height,nb_read_frames -of csv=p=0 "${SHOTS}/${movie}"
    RESULT_VARIABLE read OUTPUT_VARIABLE probed ERROR_VARIABLE why OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT read EQUAL 0 OR NOT probed STREQUAL "216,144,5")
    message(FATAL_ERROR "ffprobe does not read ${movie} as 5 frames of 216 x 144: ${probed} ${why}")
  endif()
endforeach()
message(STATUS "ffprobe read the 5 frames of the MP4 and WebM movies")
