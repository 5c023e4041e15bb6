# Runs the brush library maker off screen in a home of its own, emptied first, so that no user
# folder of a run before changes what it makes; a failure fails the build.
# cmake -DMAKER=program -DSOURCE=folder -DTABLE=file -DLIBRARY=folder -DHOME=folder -P MakeLibrary.cmake
file(REMOVE_RECURSE "${HOME}")
file(MAKE_DIRECTORY "${HOME}")
set(ENV{HOME} "${HOME}")
set(ENV{XDG_DATA_HOME} "${HOME}/data")
set(ENV{XDG_CONFIG_HOME} "${HOME}/config")
set(ENV{QT_QPA_PLATFORM} offscreen)
# The library is made afresh from the shipped folders: no variant of an older table is left.
file(REMOVE_RECURSE "${LIBRARY}")
get_filename_component(parent "${LIBRARY}" DIRECTORY)
file(COPY "${SOURCE}" DESTINATION "${parent}")
# Makers before this one ran the plug-ins step without the program's symbols and wrote every
# module into the program's alert log as left out; a build tree keeps that log. Those lines are
# taken out (the program itself never writes them: it has the symbols), the rest kept.
get_filename_component(program_folder "${LIBRARY}/../../.." ABSOLUTE)
set(log "${program_folder}/alert_log.txt")
if(EXISTS "${log}")
  file(STRINGS "${log}" lines)
  list(FILTER lines EXCLUDE REGEX "left out: it cannot be loaded: .*: undefined symbol: ")
  if(lines)
    list(JOIN lines "\n" kept)
    file(WRITE "${log}" "${kept}\n")
  else()
    file(REMOVE "${log}")
  endif()
endif()
# A build tool's leaks at its end are no fault of what it makes.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND "${MAKER}" --make-library "${SOURCE}" "${TABLE}" "${LIBRARY}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the brush library maker failed (${status}):\n${out}\n${err}")
endif()
message(STATUS "${out}")
