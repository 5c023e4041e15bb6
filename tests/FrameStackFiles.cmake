# The frame-stack check with pictures another program made and reads: ImageMagick (CONVERT)
# draws a numbered PNG sequence into INPUT, the running check (PROGRAM, ARGS, OUTPUT, FRESH_HOME
# as ProgramRuns.cmake takes them) imports it as a frame stack and exports the frames as
# numbered PNG files into SHOTS/out, and ImageMagick (COMPARE) must find every exported file
# the same pixels as the picture it came from.
# cmake -DCONVERT=c -DCOMPARE=c -DINPUT=dir -DSHOTS=dir -DPROGRAM=p -DARGS=a,b -DOUTPUT=regex
#       -DFRESH_HOME=dir -P FrameStackFiles.cmake
file(REMOVE_RECURSE "${INPUT}")
file(MAKE_DIRECTORY "${INPUT}")
# Three frames of 216 × 144 (the size of the check's own frame stack), a moving square and a
# ramp so that every row and column differs.
foreach(i 1 2 3)
  math(EXPR left "20 + 40 * ${i}")
  math(EXPR right "${left} + 50")
  execute_process(
    COMMAND "${CONVERT}" -size 144x216 "gradient:#204080-#e0c020" -rotate 90
            -fill "#c02040" -draw "rectangle ${left},30 ${right},90" -depth 8 -type TrueColor
            "PNG24:${INPUT}/in00${i}.png"
    RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "ImageMagick could not draw in00${i}.png")
  endif()
endforeach()
# A fourth picture of another size, which the import refuses.
execute_process(COMMAND "${CONVERT}" -size 100x80 "xc:#808080" "PNG24:${INPUT}/in004.png" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "ImageMagick could not draw in004.png")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${PROGRAM}" "-DARGS=${ARGS}" -DSTATUS=0 "-DOUTPUT=${OUTPUT}"
          "-DFRESH_HOME=${FRESH_HOME}" -P "${CMAKE_CURRENT_LIST_DIR}/ProgramRuns.cmake"
  RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the frame-stack check failed")
endif()
foreach(i 1 2 3)
  execute_process(
    COMMAND "${COMPARE}" -metric AE "${INPUT}/in00${i}.png" "${SHOTS}/out/shot00${i}.png" null:
    RESULT_VARIABLE same ERROR_VARIABLE differing)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "ImageMagick finds shot00${i}.png unlike in00${i}.png: ${differing} pixels differ")
  endif()
  message(STATUS "ImageMagick reads shot00${i}.png with the pixels of in00${i}.png")
endforeach()
