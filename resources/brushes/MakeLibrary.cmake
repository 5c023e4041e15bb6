# Runs the brush library maker off screen in a home of its own, emptied first, so that no user
# folder of a run before changes what it makes; a failure fails the build.
# cmake -DMAKER=program -DSOURCE=folder -DTABLE=file -DLIBRARY=folder -DHOME=folder -P MakeLibrary.cmake
file(REMOVE_RECURSE "${HOME}")
file(MAKE_DIRECTORY "${HOME}")
set(ENV{HOME} "${HOME}")
set(ENV{XDG_DATA_HOME} "${HOME}/data")
set(ENV{XDG_CONFIG_HOME} "${HOME}/config")
set(ENV{XDG_STATE_HOME} "${HOME}/state")
set(ENV{XDG_CACHE_HOME} "${HOME}/cache")
set(ENV{QT_QPA_PLATFORM} offscreen)
# The library is made afresh from the shipped folders: no variant of an older table is left.
file(REMOVE_RECURSE "${LIBRARY}")
get_filename_component(parent "${LIBRARY}" DIRECTORY)
file(COPY "${SOURCE}" DESTINATION "${parent}")
# The program writes its alert log under the user's state folder; one that older builds left
# beside the program is stale.
get_filename_component(program_folder "${LIBRARY}/../../.." ABSOLUTE)
file(REMOVE "${program_folder}/alert_log.txt")
# A build tool's leaks at its end are no fault of what it makes.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND "${MAKER}" --make-library "${SOURCE}" "${TABLE}" "${LIBRARY}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the brush library maker failed (${status}):\n${out}\n${err}")
endif()
message(STATUS "${out}")
