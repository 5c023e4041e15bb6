# Runs the start-up benchmark (BENCH) with an empty temporary folder (TEMPORARY) of its own and
# checks that the folder is empty again when it ends.
# cmake -DBENCH=lumivar_bench -DTEMPORARY=dir -P BenchLeavesNothing.cmake
file(REMOVE_RECURSE "${TEMPORARY}")
file(MAKE_DIRECTORY "${TEMPORARY}")
set(ENV{TMPDIR} "${TEMPORARY}")
execute_process(COMMAND ${BENCH} --benchmark_filter=BM_ProgramStartUpAndQuit
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 300)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the benchmark ended with ${status}:\n${out}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/LeftInTemporary.cmake)
left_in_temporary("${TEMPORARY}" left)
if(left)
  message(FATAL_ERROR "left behind in the temporary folder: ${left}")
endif()
