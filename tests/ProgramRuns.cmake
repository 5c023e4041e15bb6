# Runs the program (PROGRAM) with ARGS and checks how it ends: its status (STATUS), and that
# its output matches OUTPUT and, when LINES is given, has that many lines.
# With FRESH_HOME it runs with that folder emptied as its home and data and settings folders;
# with ALONE_IN it runs a copy of the program in that folder emptied, without the files beside it.
# With PICTURE and COPIES (names) it first copies that picture into FRESH_HOME under each name.
# With STEPS (the step counts of the start-up trace's stages, "n1,n2,...") it checks that every
# step of every stage was told done, in order, and that the main loop's first wait came after
# the stages before the last one (shut-down) and before it. With FIFO a named pipe is made at that
# path first (one there already is removed). TIMEOUT (seconds, 300 unless given) ends a run that
# takes longer. With AGAIN_OUTPUT it then runs once more with the same arguments in the same home,
# for what must survive a restart, and checks that run's status and output the same way.
# With ONCE (a regex) the output must match it exactly once. With PLACE_FILE (a path under
# FRESH_HOME) and PLACE_TEXT that file is written with that text first; PLACE_FOLDER (a path
# under FRESH_HOME) is made a folder first.
# With WORK_IN (a folder, emptied) the run's working folder is that one; each of STAND_INS (names)
# is first written there as a file that is no library.
# With SETTINGS_DISK (full or read-only) and SPOILER (the library tests/support/preload/
# SpoiledFolder.c builds) the program runs once to write its settings, and the run checked is the
# second, with SPOILER preloaded to make the settings folder under FRESH_HOME a full or read-only
# one: no privileges or file system of its own are needed. With DISK_FOLDER (a path under
# FRESH_HOME, "." for the home itself) that folder is the one spoiled instead; with FIRST_ARG the
# first run takes that one argument instead of ARGS, and ends with 0. Without SETTINGS_DISK,
# FIRST_ARG runs the program once with that one argument first (ending with 0), so that the run
# checked is not the home's first start.
# With UNCHANGED (paths under FRESH_HOME) and AGAIN_OUTPUT, the run made again must leave each of
# those files as the run before left it: not replaced, not written (its modification time kept).
# cmake -DPROGRAM=p [-DARGS=a,b] -DSTATUS=n -DOUTPUT=regex [-DLINES=n] [-DUNSET=v,w] [-DSET=v=x,w=y]
#       [-DFRESH_HOME=dir] [-DALONE_IN=dir] [-DSTEPS=n1,n2] [-DPICTURE=png -DCOPIES=a,b]
#       [-DFIFO=path] [-DTIMEOUT=s] [-DAGAIN_OUTPUT=regex] [-DONCE=regex]
#       [-DPLACE_FILE=path -DPLACE_TEXT=text] [-DPLACE_FOLDER=path] [-DSETTINGS_DISK=full|read-only -DSPOILER=library]
#       [-DDISK_FOLDER=path] [-DFIRST_ARG=a] [-DUNCHANGED=path,path]
#       [-DWORK_IN=dir -DSTAND_INS=a,b] -P ProgramRuns.cmake
# In ARGS and COPIES "<E9>" stands for the byte 0xE9 alone (e acute in Latin-1), for names
# that are not UTF-8.
string(ASCII 233 latin1_e)
foreach(list ARGS UNSET SET STEPS COPIES STAND_INS UNCHANGED)
  string(REPLACE "<E9>" "${latin1_e}" ${list} "${${list}}")
  string(REPLACE "," ";" ${list} "${${list}}")
endforeach()
foreach(var IN LISTS UNSET)
  unset(ENV{${var}})
endforeach()
foreach(pair IN LISTS SET)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()
if(DEFINED FRESH_HOME)
  file(REMOVE_RECURSE "${FRESH_HOME}")
  file(MAKE_DIRECTORY "${FRESH_HOME}")
  set(ENV{HOME} "${FRESH_HOME}")
  set(ENV{XDG_DATA_HOME} "${FRESH_HOME}/data")
  set(ENV{XDG_CONFIG_HOME} "${FRESH_HOME}/config")
  foreach(name IN LISTS COPIES)
    file(COPY_FILE "${PICTURE}" "${FRESH_HOME}/${name}")
  endforeach()
endif()
# The state and cache folders follow the home a run is given, as its data and settings do, so
# that no run writes the alert log or caches of the user running the tests.
if(DEFINED FRESH_HOME OR SET MATCHES "(^|;)HOME=")
  foreach(pair XDG_STATE_HOME=state XDG_CACHE_HOME=cache)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 var)
    list(GET pair 1 sub)
    if(NOT SET MATCHES "(^|;)${var}=")
      set(ENV{${var}} "$ENV{HOME}/${sub}")
    endif()
  endforeach()
endif()
if(DEFINED ALONE_IN)
  file(REMOVE_RECURSE "${ALONE_IN}")
  file(MAKE_DIRECTORY "${ALONE_IN}")
  file(COPY "${PROGRAM}" DESTINATION "${ALONE_IN}")
  get_filename_component(name "${PROGRAM}" NAME)
  set(PROGRAM "${ALONE_IN}/${name}")
endif()
if(DEFINED FIFO)
  file(REMOVE "${FIFO}")
  execute_process(COMMAND mkfifo "${FIFO}" RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "cannot make the named pipe ${FIFO}")
  endif()
endif()
# TIMEOUT: seconds the run may take. A sanitizer build on a loaded machine runs a check at a
# fraction of its speed, so the default leaves room for that and still ends a run that hangs.
if(NOT DEFINED TIMEOUT)
  set(TIMEOUT 300)
endif()
if(DEFINED PLACE_FILE)
  file(WRITE "${FRESH_HOME}/${PLACE_FILE}" "${PLACE_TEXT}")
endif()
if(DEFINED PLACE_FOLDER)
  file(MAKE_DIRECTORY "${FRESH_HOME}/${PLACE_FOLDER}")
endif()
set(run ${PROGRAM} ${ARGS})
set(work_folder)
if(DEFINED WORK_IN)
  file(REMOVE_RECURSE "${WORK_IN}")
  file(MAKE_DIRECTORY "${WORK_IN}")
  foreach(name IN LISTS STAND_INS)
    file(WRITE "${WORK_IN}/${name}" "a stand-in, not a library\n")
  endforeach()
  set(work_folder WORKING_DIRECTORY "${WORK_IN}")
endif()
if(DEFINED FIRST_ARG AND NOT DEFINED SETTINGS_DISK)
  execute_process(COMMAND ${PROGRAM} ${FIRST_ARG} ${work_folder} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT ${TIMEOUT})
  if(NOT "${status}" STREQUAL "0")
    message(FATAL_ERROR "the run before, with ${FIRST_ARG}, ended with ${status}, expected 0; it said:\n${out}")
  endif()
endif()
if(DEFINED SETTINGS_DISK)
  if(NOT EXISTS "${SPOILER}")
    message(FATAL_ERROR "the library that spoils the settings folder (SPOILER) is not at '${SPOILER}'")
  endif()
  set(folder "${FRESH_HOME}/config/Lumivar")
  if(DEFINED DISK_FOLDER)
    get_filename_component(folder "${FRESH_HOME}/${DISK_FOLDER}" ABSOLUTE)
  endif()
  file(MAKE_DIRECTORY "${folder}")
  # The first run writes the settings on the sound folder.
  set(first ${run})
  set(first_status "${STATUS}")
  if(DEFINED FIRST_ARG)
    set(first ${PROGRAM} ${FIRST_ARG})
    set(first_status 0)
  endif()
  execute_process(COMMAND ${first} ${work_folder} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out TIMEOUT ${TIMEOUT})
  if(NOT "${status}" STREQUAL "${first_status}")
    message(FATAL_ERROR "the run that writes the settings first ended with ${status}, expected ${first_status}; it said:\n${out}")
  endif()
  # Preloaded by its name from its folder: the list of preloads is split at spaces, which a
  # checkout's path may hold, and the library path only at colons.
  get_filename_component(spoiler_folder "${SPOILER}" DIRECTORY)
  get_filename_component(spoiler_name "${SPOILER}" NAME)
  set(library_path "${spoiler_folder}")
  if(NOT "$ENV{LD_LIBRARY_PATH}" STREQUAL "")
    string(APPEND library_path ":$ENV{LD_LIBRARY_PATH}")
  endif()
  set(run ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${library_path}" "LD_PRELOAD=${spoiler_name}"
      "LUMIVAR_SPOILED_FOLDER=${folder}" "LUMIVAR_SPOILED_AS=${SETTINGS_DISK}" ${run})
endif()
execute_process(COMMAND ${run} ${work_folder} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out TIMEOUT ${TIMEOUT})
if(NOT "${status}" STREQUAL "${STATUS}")
  message(FATAL_ERROR "ended with ${status}, expected ${STATUS}; it said:\n${out}")
endif()
if(DEFINED ONCE)
  string(REGEX MATCHALL "${ONCE}" found "${out}")
  list(LENGTH found times)
  if(NOT times EQUAL 1)
    message(FATAL_ERROR "said '${ONCE}' ${times} times, expected once:\n${out}")
  endif()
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
if(DEFINED STEPS)
  set(rest "${out}")
  list(LENGTH STEPS stages)
  set(stage 0)
  foreach(count IN LISTS STEPS)
    math(EXPR stage "${stage} + 1")
    if(stage EQUAL stages)
      string(FIND "${rest}" "main loop's first wait" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "the main loop's first wait did not come before shut-down:\n${out}")
      endif()
    endif()
    foreach(k RANGE 1 ${count})
      string(REGEX MATCH "step ${stage}\\.${k} [^\n]*: done" told "${rest}")
      if(NOT told)
        message(FATAL_ERROR "step ${stage}.${k} not told done in its order:\n${out}")
      endif()
      string(FIND "${rest}" "${told}" at)
      string(LENGTH "${told}" len)
      math(EXPR at "${at} + ${len}")
      string(SUBSTRING "${rest}" ${at} -1 rest)
    endforeach()
  endforeach()
  if(out MATCHES "step [0-9]+\\.[0-9]+ [^\n]*: failed")
    message(FATAL_ERROR "a step failed:\n${out}")
  endif()
endif()
if(DEFINED AGAIN_OUTPUT)
  set(times)
  foreach(kept IN LISTS UNCHANGED)
    if(NOT EXISTS "${FRESH_HOME}/${kept}")
      message(FATAL_ERROR "${kept} is not in the home after the run")
    endif()
    file(TIMESTAMP "${FRESH_HOME}/${kept}" time "%Y-%m-%dT%H:%M:%S.%f" UTC)
    list(APPEND times "${time}")
  endforeach()
  execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out TIMEOUT ${TIMEOUT})
  set(written)
  foreach(kept IN LISTS UNCHANGED)
    list(POP_FRONT times before)
    set(after "missing")
    if(EXISTS "${FRESH_HOME}/${kept}")
      file(TIMESTAMP "${FRESH_HOME}/${kept}" after "%Y-%m-%dT%H:%M:%S.%f" UTC)
    endif()
    if(NOT after STREQUAL before)
      string(APPEND written "\n  ${kept} (its time was ${before}, now ${after})")
    endif()
  endforeach()
  if(written)
    message(FATAL_ERROR "the run made again wrote what it did not change:${written}\nit said:\n${out}")
  endif()
  if(NOT "${status}" STREQUAL "${STATUS}")
    message(FATAL_ERROR "the second run ended with ${status}, expected ${STATUS}; it said:\n${out}")
  endif()
  if(NOT out MATCHES "${AGAIN_OUTPUT}")
    message(FATAL_ERROR "the second run said what does not match '${AGAIN_OUTPUT}':\n${out}")
  endif()
endif()
