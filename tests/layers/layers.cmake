# The one statement of which folder of src/ may include which: the folders top
# to bottom, each with the folders it may include. A folder names only folders
# written below it, so no include runs upward and no two folders include each
# other; main.cpp stands above them all and may include any of them.
# The include check enforces it, and the README's "Code layout" table is
# checked against it.
set(LAYER_TABLE
  "commands: web service collection shell matching tinytafel surnames settings gedcom database forms platform"
  "web: service collection matching surnames platform"
  "service: collection matching surnames platform"
  "collection: matching surnames platform"
  "shell: tinytafel surnames settings database forms platform"
  "matching: surnames platform"
  "tinytafel: surnames settings database forms platform"
  "surnames: settings database forms platform"
  "settings: database forms platform"
  "gedcom: database platform"
  "database: forms platform"
  "forms: platform"
  "platform/doubles: platform"
  "platform:"
)

# LAYERS: the folders top to bottom; LAYER_ALLOWS_<folder>: what each may include.
set(LAYERS "")
foreach(entry IN LISTS LAYER_TABLE)
  if(NOT entry MATCHES "^([a-z/]+):(.*)$")
    message(FATAL_ERROR "layers.cmake: \"${entry}\" is not \"folder: folders it may include\"")
  endif()
  set(folder "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" allowed)
  separate_arguments(allowed UNIX_COMMAND "${allowed}")
  list(APPEND LAYERS "${folder}")
  set(LAYER_ALLOWS_${folder} "${allowed}")
endforeach()
foreach(folder IN LISTS LAYERS)
  list(FIND LAYERS "${folder}" rank)
  foreach(allowed IN LISTS LAYER_ALLOWS_${folder})
    list(FIND LAYERS "${allowed}" allowedrank)
    if(allowedrank LESS_EQUAL rank)
      message(FATAL_ERROR "layers.cmake: ${folder} may include ${allowed}, which is not written below it")
    endif()
  endforeach()
endforeach()

# The folder of the layer table that a path under src/ (a source file or an
# include) belongs to; "main" for a path outside every folder, as src/main.cpp.
function(layer_folder_of relpath out)
  if(relpath MATCHES "^platform/doubles/")
    set(${out} "platform/doubles" PARENT_SCOPE)
  elseif(relpath MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "main" PARENT_SCOPE)
  endif()
endfunction()
