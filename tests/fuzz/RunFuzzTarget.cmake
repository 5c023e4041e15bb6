# Runs one fuzz target as CI's test: its seeds replayed, then RUNS inputs from a fixed seed, the new
# inputs kept in WORK, emptied first, so that two runs on one commit give the same answer. No
# per-input timeout: its alarm changes what the inputs reach, and on a busy machine whether a slow
# input fails; the test's own timeout ends a hang.
# The answer is the same, but two runs need not try the same inputs: the run is already one
# process and one worker with no time budget, and the mutations follow the seed, yet which inputs
# count as reaching new code (and so are mutated further) depends on timing. Coverage is counted on
# every thread, so the edges that the program's own threads (the compositing and file-writing
# workers, the toolkit's threads) happen to pass while an input runs are counted as that input's,
# and code that reads the clock (ticks, timers, frame intervals) takes other branches on a slower
# run. Making that repeatable would mean running the program's code without its threads and with
# a stopped clock, which would no longer fuzz the code as it runs.
# cmake -DFUZZ=fuzz_all -DTARGET=name -DWORK=folder -DSEEDS=folder -DRUNS=n -P RunFuzzTarget.cmake
# It runs in a folder of its own, emptied too: a target that writes files where it stands leaves
# nothing for the next run to find. Its temporary folder is one of its own as well, which must be
# empty again when it ends: what a target makes there (its home, its files' folder) it removes.
file(REMOVE_RECURSE "${WORK}" "${WORK}.here" "${WORK}.tmp")
file(MAKE_DIRECTORY "${WORK}" "${WORK}.here" "${WORK}.tmp")
set(ENV{TMPDIR} "${WORK}.tmp")
execute_process(COMMAND "${FUZZ}" "${TARGET}" -seed=1 -runs=${RUNS} -rss_limit_mb=2048
                        -print_final_stats=1 "${WORK}" "${SEEDS}"
  WORKING_DIRECTORY "${WORK}.here"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fuzz target ${TARGET} failed (${status})")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/LeftInTemporary.cmake)
fuzz_left_in("${WORK}.tmp" left)
if(left)
  message(FATAL_ERROR "fuzz target ${TARGET} left in its temporary folder: ${left}")
endif()
file(REMOVE_RECURSE "${WORK}.tmp")
