# Runs one fuzz target as CI's test: its seeds replayed, then RUNS inputs from a fixed seed, the new
# inputs kept in WORK, emptied first, so that two runs on one commit give the same answer. No
# per-input timeout: its alarm changes what the inputs reach, and on a busy machine whether a slow
# input fails; the test's own timeout ends a hang.
# Two runs try the same inputs too, for most targets: one process and one worker, no time budget
# and a fixed number of runs; the corpus folder is not read again while running (-reload=0, which
# reads it on the clock); and the program's addresses are fixed (LUMIVAR_FUZZ_FIXED_ADDRESSES),
# since compared values and the stack's depth are features and mutation hints. What is left to
# timing is a target whose code runs threads (coverage is counted on every thread, so the edges
# the compositing, file-writing and toolkit threads happen to pass while an input runs count as
# its own) or reads the clock (ticks, timers, frame intervals), one whose inputs are compared
# with names the system makes (process numbers, temporary names), and now and then, on a busy
# machine, a few others for reasons not found. Making the threads' and the clock's repeatable
# would mean running the program's code without its threads and with a stopped clock, which
# would no longer fuzz the code as it runs.
# cmake -DFUZZ=fuzz_all -DTARGET=name -DWORK=folder -DSEEDS=folder -DRUNS=n -P RunFuzzTarget.cmake
# It runs in a folder of its own, emptied too: a target that writes files where it stands leaves
# nothing for the next run to find. Its temporary folder is one of its own as well, which must be
# empty again when it ends: what a target makes there (its home, its files' folder) it removes.
file(REMOVE_RECURSE "${WORK}" "${WORK}.here" "${WORK}.tmp")
file(MAKE_DIRECTORY "${WORK}" "${WORK}.here" "${WORK}.tmp")
set(ENV{TMPDIR} "${WORK}.tmp")
set(ENV{LUMIVAR_FUZZ_FIXED_ADDRESSES} 1)
execute_process(COMMAND "${FUZZ}" "${TARGET}" -seed=1 -runs=${RUNS} -rss_limit_mb=2048 -reload=0
                        -print_final_stats=1 "${WORK}" "${SEEDS}"
  WORKING_DIRECTORY "${WORK}.here"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fuzz target ${TARGET} failed (${status})")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../LeftInTemporary.cmake)
left_in_temporary("${WORK}.tmp" left)
if(left)
  message(FATAL_ERROR "fuzz target ${TARGET} left in its temporary folder: ${left}")
endif()
file(REMOVE_RECURSE "${WORK}.tmp")
