# Runs the program (PROGRAM) with ARGS and checks how it ends: its status (STATUS), and that
# its output matches OUTPUT and, when LINES is given, has that many lines.
# cmake -DPROGRAM=p [-DARGS=a,b] -DSTATUS=n -DOUTPUT=regex [-DLINES=n] [-DUNSET=v,w] [-DSET=v=x,w=y]
#       -P ProgramRuns.cmake
foreach(list ARGS UNSET SET)
  string(REPLACE "," ";" ${list} "${${list}}")
endforeach()
foreach(var IN LISTS UNSET)
  unset(ENV{${var}})
endforeach()
foreach(pair IN LISTS SET)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out TIMEOUT 120)
if(NOT "${status}" STREQUAL "${STATUS}")
  message(FATAL_ERROR "ended with ${status}, expected ${STATUS}; it said:\n${out}")
endif()
if(NOT out MATCHES "${OUTPUT}")
  message(FATAL_ERROR "said what does not match '${OUTPUT}':\n${out}")
endif()
if(DEFINED LINES)
  string(REGEX MATCHALL "\n" newlines "${out}")
  list(LENGTH newlines count)
  if(NOT count EQUAL LINES)
    message(FATAL_ERROR "said ${count} lines, expected ${LINES}:\n${out}")
  endif()
endif()
