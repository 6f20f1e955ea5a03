# The README's "Code layout" table against the layer table (layers.cmake):
# each folder of src/ has its row, and the row's "May include" names exactly
# the folders its list allows, as `name`s (other text there is for the reader).
#
#   cmake -DSOURCE_DIR=<tree> -P check_readme.cmake
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/layers.cmake")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_readme: SOURCE_DIR is not set")
endif()

# The README's lines, with its semicolons kept out of CMake's lists.
file(READ "${SOURCE_DIR}/README.md" readme)
string(REPLACE ";" "," readme "${readme}")
string(REPLACE "\n" ";" lines "${readme}")

set(problems "")
set(rows "")
set(insection FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^## ")
    set(insection FALSE)
    if(line STREQUAL "## Code layout")
      set(insection TRUE)
    endif()
  elseif(insection AND line MATCHES "^\\| *`([a-z/]+)/` *\\|[^|]*\\|([^|]*)\\|")
    set(folder "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "`[a-z_/]+`" named "${CMAKE_MATCH_2}")
    list(TRANSFORM named REPLACE "^`([a-z_/]*[a-z_])/?`$" "\\1")
    list(APPEND rows "${folder}")
    if(NOT folder IN_LIST LAYERS)
      string(APPEND problems "README.md: the row of ${folder}/ names a folder the layer table does not know\n")
      continue()
    endif()
    set(allowed "${LAYER_ALLOWS_${folder}}")
    list(SORT named)
    list(SORT allowed)
    if(NOT named STREQUAL allowed)
      string(REPLACE ";" " " named "${named}")
      string(REPLACE ";" " " allowed "${allowed}")
      string(APPEND problems "README.md: ${folder}/ may include \"${named}\", the layer table says \"${allowed}\"\n")
    endif()
  endif()
endforeach()

# Every folder of src/ that the table knows has its row; a folder the table
# does not know is the include check's to report.
file(GLOB_RECURSE paths LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*")
set(folders "")
foreach(path IN LISTS paths)
  layer_folder_of("${path}" folder)
  if(folder IN_LIST LAYERS AND NOT folder IN_LIST folders)
    list(APPEND folders "${folder}")
  endif()
endforeach()
foreach(folder IN LISTS folders)
  if(NOT folder IN_LIST rows)
    string(APPEND problems "README.md: the \"Code layout\" table has no row for ${folder}/\n")
  endif()
endforeach()

if(problems)
  message(NOTICE "The README's \"Code layout\" table and the layer table disagree:\n${problems}")
  message(FATAL_ERROR "The README's \"Code layout\" table disagrees with tests/layers/layers.cmake")
endif()
message(STATUS "The README's \"Code layout\" table agrees with the layer table")
