# The shipped program (PROGRAM) holds no symbol of the running checks' sources: none of their
# entry points (start_…_check, …_check_passed, …_check_started) nor their shared support, nor
# any of the tests' support (the dialog answerer, the clock, memory and event hooks, injected
# input, screen grabs, glyph pictures, drag scripts, clipboard peeks, toolkit settings).
# cmake -DPROGRAM=p -P NoChecksInProgram.cmake
find_program(NM nm REQUIRED)
find_program(GREP grep REQUIRED)
set(checks "_check_passed|_check_started|start_[a-z_]+_check|check_shown_pixel|check_choose_answered")
set(support "DialogAnswerer|Test(Set|Advance|UseReal|Reset|Pending|Allocated|Clipboard|PutForeign)[A-Za-z]*"
            "Inject(Mouse|Key|Wheel|Pen|FileDrop|DoubleClick|ModifierKeys)|EndTabletInjection"
            "GrabScreen|GrabDisplay|ScreenPixels|GetScreenPaints|ScreenFileDialog|ScreenMenuBarTitles"
            "RenderReferenceLine|TrackDragThrough|KeepToolkitSettingsInTestFolder")
list(JOIN support "|" support)
set(pattern "(${checks}|${support})")
execute_process(COMMAND ${NM} -C "${PROGRAM}" COMMAND ${GREP} -c "main"
                RESULT_VARIABLE status OUTPUT_VARIABLE listed ERROR_VARIABLE errors
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT listed GREATER 0)
  message(FATAL_ERROR "nm could not read ${PROGRAM}: ${errors}")
endif()
execute_process(COMMAND ${NM} -C "${PROGRAM}" COMMAND ${GREP} -E "${pattern}"
                OUTPUT_VARIABLE found ERROR_VARIABLE errors)
if(found)
  message(FATAL_ERROR "symbols of the running checks are in ${PROGRAM}:\n${found}")
endif()
message(STATUS "no running check's symbol among the program's")
