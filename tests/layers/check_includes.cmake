# The include check: every folder of src/ includes only folders below it.
#
#   cmake -DSOURCE_DIR=<tree> -P check_includes.cmake
#
# Reads every #include "..." of <tree>/src and <tree>/tools and fails on
#  - an include of a folder at or above the including folder's place in the order,
#  - a folder under src/ that has no place in the order,
#  - shell/program.h included outside shell/ and main.cpp (tests may),
#  - a test double (platform/doubles/) included by anything but the doubles.

# The one statement of the layer order, top to bottom. main.cpp stands above them all.
set(LAYERS commands shell matching tinytafel surnames settings gedcom database forms platform)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_includes: SOURCE_DIR is not set")
endif()

set(problems "")

# The folder a path under src/ belongs to: "main" for src/main.cpp.
function(folder_of relpath out)
  if(relpath MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "main" PARENT_SCOPE)
  endif()
endfunction()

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

# src/: direction, unknown folders, the program state, the doubles.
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
  folder_of("${source}" from)
  rank_of("${from}" fromrank)
  includes_of("${SOURCE_DIR}/src/${source}" included)
  foreach(inc IN LISTS included)
    if(NOT inc MATCHES "^([^/]+)/")
      continue()  # the tool's own headers and others beside the file
    endif()
    set(to "${CMAKE_MATCH_1}")
    list(FIND LAYERS "${to}" torank)
    if(torank LESS 0)
      continue()
    endif()
    if(NOT to STREQUAL from AND torank LESS_EQUAL fromrank)
      string(APPEND problems "src/${source}: includes ${inc}, a folder above ${from}\n")
    endif()
    if(inc STREQUAL "shell/program.h" AND NOT from STREQUAL "shell" AND NOT from STREQUAL "main")
      string(APPEND problems "src/${source}: includes shell/program.h outside shell/ and main.cpp\n")
    endif()
    if(inc MATCHES "^platform/doubles/" AND NOT source MATCHES "^platform/doubles/")
      string(APPEND problems "src/${source}: includes the test double ${inc}\n")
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

if(problems)
  string(REPLACE ";" " > " order "${LAYERS}")
  message(FATAL_ERROR "Includes against the layer order (${order}):\n${problems}")
endif()
string(REPLACE ";" " > " order "${LAYERS}")
message(STATUS "Includes follow the layer order: ${order}")
