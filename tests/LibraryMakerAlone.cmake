# Runs the brush library maker as the build runs it, but in an installation of its own: a copy of
# the maker beside links to the build's resource file, plug-in folder and resources, with a brush
# library of one shipped category (CATEGORY) and an empty table. The maker must make the library's
# pictures and leave nothing beside itself: it loads no plug-in module and writes no alert log.
# cmake -DMAKER=program -DBUILD=folder -DSOURCE=folder -DCATEGORY=name -DWORK=folder
#       -P LibraryMakerAlone.cmake
file(REMOVE_RECURSE "${WORK}")
set(install "${WORK}/install")
file(MAKE_DIRECTORY "${install}/resources/brushes")
file(COPY "${MAKER}" DESTINATION "${install}")
get_filename_component(maker_name "${MAKER}" NAME)
# Everything of the build's installation folder but the brush library, which is made here.
foreach(entry IN ITEMS Lumivar.rsrc plugins)
  file(CREATE_LINK "${BUILD}/${entry}" "${install}/${entry}" SYMBOLIC)
endforeach()
# Links to every entry of the build's folder but one.
function(link_all_but folder skipped)
  file(GLOB entries RELATIVE "${BUILD}/${folder}" "${BUILD}/${folder}/*")
  foreach(entry IN LISTS entries)
    if(NOT entry STREQUAL skipped)
      file(CREATE_LINK "${BUILD}/${folder}/${entry}" "${install}/${folder}/${entry}" SYMBOLIC)
    endif()
  endforeach()
endfunction()
link_all_but(resources "brushes")
link_all_but(resources/brushes "Lumivar Brushes")
set(source "${WORK}/source/Lumivar Brushes")
file(MAKE_DIRECTORY "${source}")
file(COPY "${SOURCE}/${CATEGORY}" DESTINATION "${source}")
file(WRITE "${WORK}/table.txt" "# no variants of the table: the category's own only\n")
execute_process(COMMAND ${CMAKE_COMMAND} "-DMAKER=${install}/${maker_name}" "-DSOURCE=${source}"
  "-DTABLE=${WORK}/table.txt" "-DLIBRARY=${install}/resources/brushes/Lumivar Brushes"
  "-DHOME=${WORK}/home" -P "${CMAKE_CURRENT_LIST_DIR}/../resources/brushes/MakeLibrary.cmake"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the maker failed (${status})")
endif()
if(NOT "${out}${err}" MATCHES "brush library maker: 1 categories, [1-9][0-9]* variants with their pictures")
  message(FATAL_ERROR "the maker did not paint the category's variants")
endif()
file(GLOB made "${install}/resources/brushes/Lumivar Brushes/${CATEGORY}/*.stk")
if(NOT made)
  message(FATAL_ERROR "the maker wrote no stroke pictures")
endif()
if(EXISTS "${install}/alert_log.txt")
  file(READ "${install}/alert_log.txt" log)
  message(FATAL_ERROR "the maker wrote an alert log beside itself:\n${log}")
endif()
message("the maker painted ${CATEGORY} and wrote no alert log")
