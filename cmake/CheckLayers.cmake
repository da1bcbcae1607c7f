# Fails when a module includes a header of a module on its own level or above (see
# docs/architecture.md). Run as: cmake -DSOURCE_DIR=<source tree> -P CheckLayers.cmake
#
# The headers of include/LumoBusiness63/ itself (Business.h, SessionContext.h, BillType.h, IBox.h,
# EntryWindows.h, EntryRequests.h) belong to host, which lies below services so that services may
# read the session; Business is implemented above services, in business. A folder under src/ that
# is not listed is a window subsystem.
# One entry per level, lowest first; modules of one level are separated by "|".
set(levels data host services business widgets grid resultview scanentry
           "boxes|labels|stock|counteract|import|maintenance" library)

function(level_of module out)
  set(i 0)
  foreach(line IN LISTS levels)
    if(module MATCHES "^(${line})$")
      set(${out} ${i} PARENT_SCOPE)
      return()
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

level_of(boxes window_level)

set(problems "")
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp"
  "${SOURCE_DIR}/include/LumoBusiness63/*.h")
foreach(file IN LISTS files)
  if(file MATCHES "^src/([^/]+)/")
    set(module "${CMAKE_MATCH_1}")
  elseif(file MATCHES "^include/LumoBusiness63/([^/]+)/")
    set(module "${CMAKE_MATCH_1}")
  else()
    set(module "host")
  endif()
  level_of("${module}" own)
  if(own EQUAL -1)
    set(own ${window_level})
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^#include \"LumoBusiness63/")
  foreach(line IN LISTS includes)
    if(line MATCHES "^#include \"LumoBusiness63/([^/\"]+)/")
      set(used "${CMAKE_MATCH_1}")
    else()
      set(used "host")
    endif()
    if(used STREQUAL module)
      continue()
    endif()
    level_of("${used}" theirs)
    if(theirs EQUAL -1)
      set(theirs ${window_level})
    endif()
    if(NOT theirs LESS own)
      string(APPEND problems "  ${file} (${module}) includes ${used}: ${line}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Modules include modules on their own level or above:\n${problems}")
endif()
message(STATUS "Every module includes only modules below it")
