# A fuzz target's seeds get past its first check: read once, they reach more of the program than
# one input of junk bytes does (odd first byte, which some targets read as their mode), and they
# pass more of the function the target names in REACH (seeds-reach.txt), where the input is really
# read, than junk does. Every target names one: a target without its line fails.
# A target whose seeds stop where junk stops fuzzes nothing; junk may reach nearly as far as seeds
# that stop short, so the edges alone cannot tell, the function named can.
# A target of WHOLE (whole-input-targets.txt), which makes every input whole, need only reach as far
# as junk, its function as well.
# The fuzz program itself counts the function's edges (FuzzReach.h), which costs no time.
# cmake -DFUZZ=fuzz_all -DTARGET=name -DWORK=folder -DSEEDS=folder -DWHOLE=file -DREACH=file
#       -P FuzzSeedsReach.cmake
file(STRINGS "${WHOLE}" whole REGEX "^${TARGET}[ \t]")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/junk" "${WORK}/new" "${WORK}/tmp")
# Its temporary folder of its own, empty again after each run.
set(ENV{TMPDIR} "${WORK}/tmp")
file(WRITE "${WORK}/junk/junk" "kunk-junk-junk-junk-junk-junk-junk-junk-junk-junk")
include(${CMAKE_CURRENT_LIST_DIR}/../LeftInTemporary.cmake)
# The function the target's seeds must reach, and the file that holds it.
file(STRINGS "${REACH}" named REGEX "^${TARGET}[ \t]")
if(NOT named)
  message(FATAL_ERROR "fuzz target ${TARGET} has no line in ${REACH}: name the function its seeds "
                      "must reach, where its input is read past the first check")
endif()
if(NOT named MATCHES "^[^ \t]+[ \t]+([A-Za-z_~0-9:]+)[ \t]+([A-Za-z_0-9.]+)")
  message(FATAL_ERROR "the line of fuzz target ${TARGET} in ${REACH} is not "
                      "\"${TARGET} FUNCTION FILE\": ${named}")
endif()
set(function "${CMAKE_MATCH_1}")
set(function_file "${CMAKE_MATCH_2}")
set(ENV{LUMIVAR_FUZZ_REACH} "${function} ${function_file}")
function(coverage folder out)
  execute_process(COMMAND "${FUZZ}" "${TARGET}" -runs=0 -seed=1 -rss_limit_mb=2048 -timeout=10
                          "${WORK}/new" "${folder}"
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "fuzz target ${TARGET} failed (${status}) on ${folder}:\n${text}")
  endif()
  left_in_temporary("${WORK}/tmp" left)
  if(left)
    message(FATAL_ERROR "fuzz target ${TARGET} left in its temporary folder: ${left}")
  endif()
  string(REGEX MATCH "INITED cov: ([0-9]+)" _ "${text}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "fuzz target ${TARGET} told no coverage on ${folder}:\n${text}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  if(text MATCHES "\nFUZZ_REACH: [^\n]* names more than one function:([^\n]*)\n")
    message(FATAL_ERROR "${function}, named for fuzz target ${TARGET} in ${REACH}, names more "
                        "than one function:${CMAKE_MATCH_1}")
  endif()
  if(NOT text MATCHES "\nFUZZ_REACH: [^\n]* edges: ([0-9]+)/([0-9]+)\n")
    message(FATAL_ERROR "fuzz target ${TARGET} told nothing of ${function} on ${folder}:\n${text}")
  endif()
  if(CMAKE_MATCH_2 EQUAL 0)
    message(FATAL_ERROR "the program holds no function ${function} (of ${function_file}), named "
                        "for fuzz target ${TARGET} in ${REACH}")
  endif()
  set(${out}_reached ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
coverage("${WORK}/junk" junk)
file(REMOVE_RECURSE "${WORK}/new")
file(MAKE_DIRECTORY "${WORK}/new")
coverage("${SEEDS}" seeds)
message("fuzz target ${TARGET}: its seeds reach ${seeds} edges, junk ${junk}")
message("fuzz target ${TARGET}: in ${function} (${function_file}) its seeds pass ${seeds_reached} "
        "edges, junk ${junk_reached}")
if(whole AND seeds_reached EQUAL 0)
  message(FATAL_ERROR "the seeds of fuzz target ${TARGET} never reach ${function} "
                      "(${function_file}), where its input is read")
endif()
if(NOT whole AND NOT seeds_reached GREATER junk_reached)
  message(FATAL_ERROR "the seeds of fuzz target ${TARGET} reach no further into ${function} "
                      "(${function_file}), where its input is read, than junk")
endif()
if(whole AND seeds EQUAL junk)
  return()
endif()
if(NOT seeds GREATER junk)
  message(FATAL_ERROR "the seeds of fuzz target ${TARGET} reach no further than junk")
endif()
