# The shipped program (PROGRAM) holds no symbol of the running checks' sources: none of their
# entry points (start_…_check, …_check_passed, …_check_started) nor their shared support, nor
# any of the tests' support (the dialog answerer, the clock, memory and event hooks, injected
# input, screen grabs, glyph pictures, drag scripts, clipboard peeks, toolkit settings), nor a
# failure switch or a reset of the tests (their memory failures come through the platform's
# allocation-failure hook, their resets from the tests' support libraries).
# cmake -DPROGRAM=p -P NoChecksInProgram.cmake
find_program(NM nm REQUIRED)
find_program(GREP grep REQUIRED)
set(checks "_check_passed|_check_started|start_[a-z_]+_check|check_shown_pixel|check_choose_answered")
set(support "DialogAnswerer|Test(Set|Advance|UseReal|Reset|Pending|Allocated|Clipboard|PutForeign)[A-Za-z]*"
            "Inject(Mouse|Key|Wheel|Pen|FileDrop|DoubleClick|ModifierKeys)|EndTabletInjection"
            "GrabScreen|GrabDisplay|ScreenPixels|GetScreenPaints|ScreenFileDialog|ScreenMenuBarTitles"
            "RenderReferenceLine|TrackDragThrough|KeepToolkitSettingsInTestFolder")
# Failure switches and resets, by name and by the shape of their names.
list(APPEND support
     "custom_tile_fail_stage|marble_fail_tables|affinity_fail_row_buffer|focus_fail_staging"
     "aperture_fail_compute_after|fractal_fail_memory|fractal_fail_transform_memory"
     "separation_fail_tables|effect_fail_row_buffers|pixel_kernels_fail_buffers|g_fail_[a-z_]+"
     "WMResetForTests|PlatformTestQuitRequest|ForgetApplicationEventHandlerForTests|TestMapUnaligned"
     "reset_ps_plugins_for_tests|reset_ps_filter_menus_for_tests|[A-Za-z_]+_for_tests|[A-Za-z]+ForTests"
     "halftone_memory_limit|HelpTagsReset|effect_rows_team|pixel_kernels_team|pixel_kernels_lanes"
     "chooseForTest|fill_stack_block_budget|forget_last_effects")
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
