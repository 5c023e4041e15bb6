# A test program (PROGRAM) is no older than the shared library of the program's code (CODE) it
# runs against: a build limited to other targets leaves it linked against a library that has
# changed since, where a test can fail with an undefined symbol that says nothing of the cause.
# cmake -DPROGRAM=program -DCODE=library -P ProgramIsCurrent.cmake
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "${PROGRAM} is not built: build it (dev/test, or LUMIVAR_TARGETS naming it)")
endif()
if("${CODE}" IS_NEWER_THAN "${PROGRAM}")
  file(TIMESTAMP "${PROGRAM}" program_time)
  file(TIMESTAMP "${CODE}" code_time)
  get_filename_component(name "${PROGRAM}" NAME)
  message(FATAL_ERROR "${name} (${program_time}) is older than the program's shared code "
                      "(${code_time}): a build limited by LUMIVAR_TARGETS left it stale; build it "
                      "again (dev/test, or LUMIVAR_TARGETS naming it) before running its tests")
endif()
