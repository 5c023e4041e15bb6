# The shipped program (PROGRAM) holds no symbol of the running checks' sources: none of their
# entry points (start_…_check, …_check_passed, …_check_started) nor their shared support.
# cmake -DPROGRAM=p -P NoChecksInProgram.cmake
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -C "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE symbols
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${PROGRAM}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*(_check_passed|_check_started|start_[a-z_]+_check|check_shown_pixel|check_choose_answered)[^\n]*"
       found "${symbols}")
if(found)
  list(LENGTH found count)
  list(SUBLIST found 0 10 shown)
  string(REPLACE ";" "\n" shown "${shown}")
  message(FATAL_ERROR "${count} symbols of the running checks are in ${PROGRAM}, among them:\n${shown}")
endif()
string(LENGTH "${symbols}" size)
if(size LESS 1000)
  message(FATAL_ERROR "nm listed almost nothing of ${PROGRAM}")
endif()
message(STATUS "no running check's symbol among the program's")
