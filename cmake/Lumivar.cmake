# g++ 12 reports std::string copies at -O3 as overlapping (a false positive).
set(LUMIVAR_WARNINGS -Wall -Wextra -Wno-multichar $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict> -Werror=return-type -Werror=uninitialized
    -Werror=format-security -Werror=array-bounds -Werror=shadow=local)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(TRANSFORM LUMIVAR_WARNINGS REPLACE "^-Werror=shadow=local$" "-Werror=shadow-uncaptured-local")
endif()

function(lumivar_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${LUMIVAR_WARNINGS}>)
endfunction()

# Sanitized builds (the tests); with LUMIVAR_FUZZ (clang) everything also carries coverage for
# libFuzzer, so that one tree builds the tests and the fuzz targets.
if(LUMIVAR_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "LUMIVAR_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
# Besides "undefined": a float converted to an integer that cannot hold it (not in g++'s set),
# and g++'s strict bounds of trailing arrays. A float divided by zero is left out: its infinity
# is defined, and the transforms clamp it.
set(LUMIVAR_SANITIZERS address,undefined,float-cast-overflow)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  string(APPEND LUMIVAR_SANITIZERS ",bounds-strict")
endif()
if(LUMIVAR_SANITIZE OR LUMIVAR_FUZZ)
  add_compile_options(-fsanitize=${LUMIVAR_SANITIZERS} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer $<$<BOOL:${LUMIVAR_FUZZ}>:-fsanitize=fuzzer-no-link>)
  add_link_options(-fsanitize=${LUMIVAR_SANITIZERS})
endif()

# The thread-checking tree: OpenMP's own races are told to the sanitizer by the runtime's tool
# library (OMP_TOOL_LIBRARIES), set where the tests run.
if(LUMIVAR_TSAN)
  if(LUMIVAR_SANITIZE OR LUMIVAR_FUZZ)
    message(FATAL_ERROR "LUMIVAR_TSAN cannot be combined with LUMIVAR_SANITIZE or LUMIVAR_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# lumivar_library(<name> [DEPS libs...] [PRIVATE_DEPS libs...] [EXCLUDE regex])
# One static library for the subsystem folder that calls it: every .cpp/.c below it.
function(lumivar_library name)
  cmake_parse_arguments(L "" "EXCLUDE" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(NOT srcs)
    # A folder whose first sources have not landed yet still gives its target.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  lumivar_warnings(${name})
  file(RELATIVE_PATH reldir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY LUMIVAR_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY LUMIVAR_LIBRARY_DIRS "${name}=${reldir}")
endfunction()

# lumivar_program_code(): with LUMIVAR_SHARED_CODE, the shared library "lumivar_code" that holds
# every object of every subsystem library (called once, after the subsystem folders).
function(lumivar_program_code)
  if(NOT LUMIVAR_SHARED_CODE)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY LUMIVAR_LIBRARIES)
  set(stub ${PROJECT_BINARY_DIR}/lumivar_code.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// every object comes from the subsystem libraries\n")
  add_library(lumivar_code SHARED ${stub})
  set(archives)
  foreach(lib IN LISTS libs)
    list(APPEND archives $<TARGET_FILE:${lib}>)
  endforeach()
  # Every object, not only those a program names: the libraries' own external dependencies
  # follow from linking them again, which adds no object twice.
  target_link_libraries(lumivar_code PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive
                        ${libs})
  add_dependencies(lumivar_code ${libs})
endfunction()

# lumivar_link_program_code(<target>): links the program's code into a test or tool program,
# through the shared library where there is one. Placed first, it defines every symbol, so the
# static libraries after it (kept for their include folders and dependencies) add no object.
function(lumivar_link_program_code target)
  get_property(libs GLOBAL PROPERTY LUMIVAR_LIBRARIES)
  if(LUMIVAR_SHARED_CODE)
    target_link_libraries(${target} PRIVATE lumivar_code "$<LINK_GROUP:RESCAN,${libs}>")
  else()
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
  endif()
endfunction()

# lumivar_link_team_wait(<target>): the program's OpenMP workers sleep between passes unless
# the user chose their wait (LumivarRIPLib/Source/Threads/wait/TeamWait.c).
function(lumivar_link_team_wait target)
  target_link_libraries(${target} PRIVATE -Wl,--no-as-needed lumivar_team_wait_step)
endfunction()
