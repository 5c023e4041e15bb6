# fuzz_left_in(<folder> <out>): what a fuzz run left in its temporary folder. The program's own
# temporary-items folder ("lumivar-" and the user's number) is made by the first code that needs
# it and kept for later runs as a painter's is, so an empty one is not counted; anything in it is.
function(fuzz_left_in folder out)
  file(GLOB left "${folder}/*")
  set(kept)
  foreach(item IN LISTS left)
    get_filename_component(name "${item}" NAME)
    if(IS_DIRECTORY "${item}" AND name MATCHES "^lumivar-[0-9]+$")
      file(GLOB inside "${item}/*" "${item}/.*")
      if(NOT inside)
        continue()
      endif()
    endif()
    list(APPEND kept "${item}")
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()
