# A merge, as ./dev/fuzz runs one, of a target's seeds into a scratch corpus: it ends well and the
# corpus gains files (the merge's children run the target named to the program).
# cmake -DFUZZ=fuzz_all -DTARGET=name -DWORK=folder -DSEEDS=folder -P FuzzMergeGrows.cmake
# Its temporary folder is one of its own, empty again at the end.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/tmp")
set(ENV{TMPDIR} "${WORK}/tmp")
execute_process(COMMAND "${FUZZ}" "${TARGET}" -merge=1 -rss_limit_mb=2048 -timeout=10
                        "${WORK}/corpus" "${SEEDS}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "merging the seeds of ${TARGET} failed (${status}):\n${text}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../LeftInTemporary.cmake)
left_in_temporary("${WORK}/tmp" left)
if(left)
  message(FATAL_ERROR "merging the seeds of ${TARGET} left in its temporary folder: ${left}")
endif()
file(GLOB merged "${WORK}/corpus/*")
list(LENGTH merged count)
if(count EQUAL 0)
  message(FATAL_ERROR "merging the seeds of ${TARGET} added nothing to the corpus:\n${text}")
endif()
message("merging the seeds of ${TARGET} added ${count} files to the scratch corpus")
