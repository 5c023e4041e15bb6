# A fuzz target's seeds get past its first check: read once, they reach more of the program than
# one input of junk bytes does (odd first byte, which some targets read as their mode). A target whose seeds stop where junk stops fuzzes nothing.
# A target of WHOLE (whole-input-targets.txt), which makes every input whole, need only reach as far.
# cmake -DFUZZ=fuzz_all -DTARGET=name -DWORK=folder -DSEEDS=folder -DWHOLE=file -P FuzzSeedsReach.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/junk" "${WORK}/new" "${WORK}/tmp")
# Its temporary folder of its own, empty again after each run.
set(ENV{TMPDIR} "${WORK}/tmp")
file(WRITE "${WORK}/junk/junk" "kunk-junk-junk-junk-junk-junk-junk-junk-junk-junk")
function(coverage folder out)
  execute_process(COMMAND "${FUZZ}" "${TARGET}" -runs=0 -seed=1 -rss_limit_mb=2048 -timeout=10
                          "${WORK}/new" "${folder}"
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "fuzz target ${TARGET} failed (${status}) on ${folder}:\n${text}")
  endif()
  file(GLOB left "${WORK}/tmp/*")
  if(left)
    message(FATAL_ERROR "fuzz target ${TARGET} left in its temporary folder: ${left}")
  endif()
  string(REGEX MATCH "INITED cov: ([0-9]+)" _ "${text}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "fuzz target ${TARGET} told no coverage on ${folder}:\n${text}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
coverage("${WORK}/junk" junk)
file(REMOVE_RECURSE "${WORK}/new")
file(MAKE_DIRECTORY "${WORK}/new")
coverage("${SEEDS}" seeds)
message("fuzz target ${TARGET}: its seeds reach ${seeds} edges, junk ${junk}")
file(STRINGS "${WHOLE}" whole REGEX "^${TARGET}[ \t]")
if(whole AND seeds EQUAL junk)
  return()
endif()
if(NOT seeds GREATER junk)
  message(FATAL_ERROR "the seeds of fuzz target ${TARGET} reach no further than junk")
endif()
