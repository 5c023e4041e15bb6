# A fuzz target's seeds get past its first check: read once, they reach more of the program than
# one input of junk bytes does (odd first byte, which some targets read as their mode), and they
# pass more of the function the target names in REACH (seeds-reach.txt), where the input is really
# read, than junk does (a target not named there yet is held to the edges alone).
# A target whose seeds stop where junk stops fuzzes nothing; junk may reach nearly as far as seeds
# that stop short, so the edges alone cannot tell, the function named can.
# A target of WHOLE (whole-input-targets.txt), which makes every input whole, need only reach as far
# as junk, its function as well.
# cmake -DFUZZ=fuzz_all -DTARGET=name -DWORK=folder -DSEEDS=folder -DWHOLE=file -DREACH=file
#       -P FuzzSeedsReach.cmake
file(STRINGS "${WHOLE}" whole REGEX "^${TARGET}[ \t]")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/junk" "${WORK}/new" "${WORK}/tmp")
# Its temporary folder of its own, empty again after each run.
set(ENV{TMPDIR} "${WORK}/tmp")
file(WRITE "${WORK}/junk/junk" "kunk-junk-junk-junk-junk-junk-junk-junk-junk-junk")
include(${CMAKE_CURRENT_LIST_DIR}/LeftInTemporary.cmake)
function(coverage folder out)
  # The functions' coverage is listed only for a target that names one: listing takes seconds.
  set(listing)
  if(function)
    set(listing -print_coverage=1)
  endif()
  execute_process(COMMAND "${FUZZ}" "${TARGET}" -runs=0 -seed=1 -rss_limit_mb=2048 -timeout=10
                          ${listing} "${WORK}/new" "${folder}"
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "fuzz target ${TARGET} failed (${status}) on ${folder}:\n${text}")
  endif()
  fuzz_left_in("${WORK}/tmp" left)
  if(left)
    message(FATAL_ERROR "fuzz target ${TARGET} left in its temporary folder: ${left}")
  endif()
  string(REGEX MATCH "INITED cov: ([0-9]+)" _ "${text}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "fuzz target ${TARGET} told no coverage on ${folder}:\n${text}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${out}_text "${text}" PARENT_SCOPE)
endfunction()
# The function the target's seeds must reach, and the file that holds it.
set(function "")
file(STRINGS "${REACH}" named REGEX "^${TARGET}[ \t]")
if(named MATCHES "^[^ \t]+[ \t]+([A-Za-z_~0-9]+)[ \t]+([A-Za-z_0-9.]+)")
  set(function "${CMAKE_MATCH_1}")
  set(function_file "${CMAKE_MATCH_2}")
elseif(named)
  message(FATAL_ERROR "the line of fuzz target ${TARGET} in ${REACH} is not "
                      "\"${TARGET} FUNCTION FILE\": ${named}")
endif()
coverage("${WORK}/junk" junk)
file(REMOVE_RECURSE "${WORK}/new")
file(MAKE_DIRECTORY "${WORK}/new")
coverage("${SEEDS}" seeds)
message("fuzz target ${TARGET}: its seeds reach ${seeds} edges, junk ${junk}")
# That function's edges the seeds pass, and those junk passes.
if(NOT function)
  message("fuzz target ${TARGET} names no function its seeds must reach (${REACH})")
endif()
if(function)
string(REPLACE "." "\\." file_pattern "${function_file}")
set(line_pattern "\nCOVERED_FUNC: hits: [0-9]+ edges: ([0-9]+)/[0-9]+ [^\n]*[ :]${function}\\([^\n]* ${file_pattern}:[0-9]+\n")
set(reached 0)
if(seeds_text MATCHES "${line_pattern}")
  set(reached ${CMAKE_MATCH_1})
endif()
set(junk_reached 0)
if(junk_text MATCHES "${line_pattern}")
  set(junk_reached ${CMAKE_MATCH_1})
endif()
message("fuzz target ${TARGET}: in ${function} (${function_file}) its seeds pass ${reached} edges, junk ${junk_reached}")
if(whole AND reached EQUAL 0)
  message(FATAL_ERROR "the seeds of fuzz target ${TARGET} never reach ${function} "
                      "(${function_file}), where its input is read")
endif()
if(NOT whole AND NOT reached GREATER junk_reached)
  message(FATAL_ERROR "the seeds of fuzz target ${TARGET} reach no further into ${function} "
                      "(${function_file}), where its input is read, than junk")
endif()
endif()
if(whole AND seeds EQUAL junk)
  return()
endif()
if(NOT seeds GREATER junk)
  message(FATAL_ERROR "the seeds of fuzz target ${TARGET} reach no further than junk")
endif()
