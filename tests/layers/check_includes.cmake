# The include check: every folder of src/ includes only the folders that the
# layer table (layers.cmake) allows it.
#
#   cmake -DSOURCE_DIR=<tree> -P check_includes.cmake
#
# Reads every #include "..." of <tree>/src and <tree>/tools and fails on
#  - an include of a folder at or above the including folder's place in the order,
#  - an include of a folder below it that its list does not name,
#  - a folder under src/ that has no place in the order,
#  - shell/program.h included outside shell/ and main.cpp (tests may),
#  - a test double (platform/doubles/) included by anything but the doubles.

cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/layers.cmake")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_includes: SOURCE_DIR is not set")
endif()

set(problems "")

function(rank_of folder out)
  if(folder STREQUAL "main")
    set(${out} -1 PARENT_SCOPE)
  else()
    list(FIND LAYERS "${folder}" rank)
    set(${out} ${rank} PARENT_SCOPE)
  endif()
endfunction()

function(includes_of file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND found "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# src/: direction, each folder's list, unknown folders, the program state, the doubles.
file(GLOB children RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*")
foreach(child IN LISTS children)
  if(IS_DIRECTORY "${SOURCE_DIR}/src/${child}")
    list(FIND LAYERS "${child}" rank)
    if(rank LESS 0)
      string(APPEND problems "src/${child}/ has no place in the layer order\n")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
  layer_folder_of("${source}" from)
  rank_of("${from}" fromrank)
  includes_of("${SOURCE_DIR}/src/${source}" included)
  foreach(inc IN LISTS included)
    if(NOT inc MATCHES "/")
      continue()  # the tool's own headers and others beside the file
    endif()
    layer_folder_of("${inc}" to)
    list(FIND LAYERS "${to}" torank)
    if(to STREQUAL "platform/doubles" AND NOT from STREQUAL to)
      string(APPEND problems "src/${source}: includes the test double ${inc}\n")
    elseif(torank LESS 0 OR to STREQUAL from OR fromrank LESS 0)
      # another library's header, the folder's own, or main.cpp, which may include any
    elseif(torank LESS_EQUAL fromrank)
      string(APPEND problems "src/${source}: includes ${inc}, a folder above ${from}\n")
    elseif(NOT to IN_LIST LAYER_ALLOWS_${from})
      string(REPLACE ";" " " allowed "${LAYER_ALLOWS_${from}}")
      string(APPEND problems "src/${source}: includes ${inc}, which ${from} may not include (it may include ${allowed})\n")
    endif()
    if(inc STREQUAL "shell/program.h" AND NOT from STREQUAL "shell" AND NOT from STREQUAL "main")
      string(APPEND problems "src/${source}: includes shell/program.h outside shell/ and main.cpp\n")
    endif()
  endforeach()
endforeach()

# tools/: the shipped programs beside ttafel take neither the program state nor a double.
file(GLOB_RECURSE toolsources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/tools/*.h" "${SOURCE_DIR}/tools/*.cpp")
list(SORT toolsources)
foreach(source IN LISTS toolsources)
  includes_of("${SOURCE_DIR}/${source}" included)
  foreach(inc IN LISTS included)
    if(inc STREQUAL "shell/program.h")
      string(APPEND problems "${source}: includes shell/program.h\n")
    elseif(inc MATCHES "^platform/doubles/")
      string(APPEND problems "${source}: includes the test double ${inc}\n")
    endif()
  endforeach()
endforeach()

string(REPLACE ";" " > " order "${LAYERS}")
if(problems)
  # Printed as they are, one a line, not wrapped as an error's text is.
  message(NOTICE "Includes against the layer table (${order}):\n${problems}")
  message(FATAL_ERROR "The includes break the layer table")
endif()
message(STATUS "Includes follow the layer table: ${order}")
