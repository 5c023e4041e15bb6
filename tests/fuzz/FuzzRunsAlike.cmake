# CI's fixed-seed run of one target, made twice: both keep the same new inputs (the target's code
# runs no threads and reads no clock, so nothing but the seed may steer it).
# cmake -DFUZZ=fuzz_all -DTARGET=name -DWORK=folder -DSEEDS=folder -DRUNS=n -P FuzzRunsAlike.cmake
# Each run has a temporary folder of its own (RunFuzzTarget's, which it checks is left empty);
# this one's, for anything the runs' cmake makes itself, is checked too.
file(REMOVE_RECURSE "${WORK}/tmp")
file(MAKE_DIRECTORY "${WORK}/tmp")
set(ENV{TMPDIR} "${WORK}/tmp")
include(${CMAKE_CURRENT_LIST_DIR}/../LeftInTemporary.cmake)
foreach(run 1 2)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFUZZ=${FUZZ} -DTARGET=${TARGET} -DWORK=${WORK}/${run}
                          -DSEEDS=${SEEDS} -DRUNS=${RUNS} -P ${CMAKE_CURRENT_LIST_DIR}/RunFuzzTarget.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "run ${run} of fuzz target ${TARGET} failed:\n${text}")
  endif()
  file(GLOB inputs RELATIVE ${WORK}/${run} ${WORK}/${run}/*)
  list(SORT inputs)
  set(inputs_${run} "${inputs}")
endforeach()
left_in_temporary("${WORK}/tmp" left)
if(left)
  message(FATAL_ERROR "the runs of fuzz target ${TARGET} left in the temporary folder: ${left}")
endif()
if(NOT inputs_1 STREQUAL inputs_2)
  list(LENGTH inputs_1 n1)
  list(LENGTH inputs_2 n2)
  message(FATAL_ERROR "two fixed-seed runs of fuzz target ${TARGET} kept other inputs "
                      "(${n1} and ${n2} new inputs, not the same)")
endif()
list(LENGTH inputs_1 n)
message("two fixed-seed runs of fuzz target ${TARGET} kept the same ${n} new inputs")
