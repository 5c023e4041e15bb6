# The roads a deep folder can break, taken from folders more than 120 characters deep: the
# program (CHECKS, the checks' program) runs its hand-over check with its home, its runtime folder
# and its temporary folder there (the socket's path no longer fits a socket address in either, so
# it goes to the system's temporary folder), and each test program of TESTS runs the tests FILTER
# names (the hand-over socket, the temporary-items folder, the paging file) with its temporary
# folder there, each test program's home inside it. The temporary folder must be empty again
# after each run.
# cmake -DCHECKS=lumivar-checks -DTESTS=test_platform,test_rip -DFILTER=gtest-filter -DWORK=dir
#       -P DeepFolders.cmake
include(${CMAKE_CURRENT_LIST_DIR}/LeftInTemporary.cmake)
set(deep "${WORK}")
string(LENGTH "${deep}" length)
while(length LESS 130)
  string(APPEND deep "/a-folder-as-deep-as-a-painters-own-may-be")
  string(LENGTH "${deep}" length)
endwhile()
file(REMOVE_RECURSE "${WORK}")
set(temporary "${deep}/tmp")
set(home "${deep}/home")
file(MAKE_DIRECTORY "${temporary}" "${home}/runtime")
file(CHMOD "${home}/runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{TMPDIR} "${temporary}")
set(ENV{HOME} "${home}")
foreach(pair XDG_DATA_HOME=data XDG_CONFIG_HOME=config XDG_STATE_HOME=state XDG_CACHE_HOME=cache
             XDG_RUNTIME_DIR=runtime)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 var)
  list(GET pair 1 sub)
  set(ENV{${var}} "${home}/${sub}")
endforeach()
message("the temporary folder, the home and the runtime folder lie ${length} characters deep")

function(nothing_left what)
  left_in_temporary("${temporary}" left)
  if(left)
    message(FATAL_ERROR "${what} left in the temporary folder: ${left}")
  endif()
endfunction()

execute_process(COMMAND ${CHECKS} --hand-over-at-start "${home}/shots"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 400)
if(NOT status EQUAL 0 OR NOT out MATCHES "hand-over check passed")
  message(FATAL_ERROR "the hand-over check at that depth ended with ${status}:\n${out}")
endif()
if(NOT out MATCHES "trickles the name of [^\n]* into ([^\n]*)\n")
  message(FATAL_ERROR "the hand-over check did not say where its socket was:\n${out}")
endif()
message("the hand-over socket: ${CMAKE_MATCH_1}")
nothing_left("the program")

string(REPLACE "," ";" TESTS "${TESTS}")
foreach(test IN LISTS TESTS)
  execute_process(COMMAND ${test} "--gtest_filter=${FILTER}" --gtest_brief=1
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 400)
  if(NOT status EQUAL 0 OR NOT out MATCHES "PASSED")
    message(FATAL_ERROR "${test} at that depth ended with ${status}:\n${out}")
  endif()
  string(REGEX MATCH "PASSED  \\] ([^\n]*)" passed "${out}")
  get_filename_component(name "${test}" NAME)
  message("${name}: passed ${CMAKE_MATCH_1}")
  nothing_left("${name}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
