# The layers at link level: the symbols each folder's objects leave
# undefined, against those each folder defines.  A folder may use what is
# defined by itself or by a folder it may use; a symbol that only other
# folders define fails the check, named with the folder that defines it.
# Run as a test (tests/CMakeLists.txt) with
#   NM       the build's nm
#   USES     for each folder "folder=used,used,...", separated by spaces; a
#            used folder written "folder:entries" lends only its exported
#            entries (the upper-case names of zantiq.h)
#   OBJECTS_<folder>  the folder's object files, separated by '|'
# Symbols are compared as the objects spell them (mangled); the ones named
# in a failure are shown demangled where c++filt is at hand.

cmake_minimum_required(VERSION 3.25)

separate_arguments(uses UNIX_COMMAND "${USES}")

set(folders "")
foreach(rule IN LISTS uses)
  if(NOT rule MATCHES "^([a-z]+)=(.*)$")
    message(FATAL_ERROR "link layers: cannot read the rule '${rule}'")
  endif()
  list(APPEND folders ${CMAKE_MATCH_1})
  string(REPLACE "," ";" used "${CMAKE_MATCH_2}")
  set(uses_${CMAKE_MATCH_1} ${used})
endforeach()

# Globals only: a file's local symbols are not reached from another file.
foreach(folder IN LISTS folders)
  string(REPLACE "|" ";" objects "${OBJECTS_${folder}}")
  if(NOT objects)
    message(FATAL_ERROR "link layers: no objects for ${folder}")
  endif()
  execute_process(COMMAND ${NM} --defined-only ${objects}
    OUTPUT_VARIABLE defined RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "link layers: ${NM} failed on ${folder}: ${errors}")
  endif()
  execute_process(COMMAND ${NM} --undefined-only ${objects}
    OUTPUT_VARIABLE undefined RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "link layers: ${NM} failed on ${folder}: ${errors}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ [BCDGRSTuVW] [^\n]+" lines "${defined}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]+ . " "" symbol "${line}")
    list(APPEND defined_by_${symbol} ${folder})
  endforeach()
  string(REGEX MATCHALL "[Uw] [^\n]+" lines "${undefined}")
  set(undefined_${folder})
  foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 2 -1 symbol)
    list(APPEND undefined_${folder} "${symbol}")
  endforeach()
  list(REMOVE_DUPLICATES undefined_${folder})
endforeach()

find_program(CXXFILT NAMES c++filt)
set(violations "")
set(summary "")
foreach(folder IN LISTS folders)
  set(used_folders "")
  foreach(symbol IN LISTS undefined_${folder})
    set(definers ${defined_by_${symbol}})
    if(NOT definers OR folder IN_LIST definers)
      continue()  # the system's, or the folder's own
    endif()
    set(allowed FALSE)
    foreach(definer IN LISTS definers)
      if(definer IN_LIST uses_${folder})
        set(allowed TRUE)
      elseif("${definer}:entries" IN_LIST uses_${folder}
             AND symbol MATCHES "^_?[A-Z][A-Z0-9_]*(@[0-9]+)?$")
        set(allowed TRUE)
      endif()
    endforeach()
    list(GET definers 0 definer)
    if(allowed)
      list(APPEND used_folders ${definer})
      continue()
    endif()
    set(name "${symbol}")
    if(CXXFILT)
      execute_process(COMMAND ${CXXFILT} "${symbol}" OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    string(APPEND violations "\n  ${folder} uses ${definer}, which it may not use: ${name}")
  endforeach()
  list(REMOVE_DUPLICATES used_folders)
  list(SORT used_folders)
  list(JOIN used_folders ", " used_text)
  if(NOT used_text)
    set(used_text "no other folder")
  endif()
  string(APPEND summary "\n  ${folder} uses: ${used_text}")
endforeach()

if(violations)
  message(FATAL_ERROR "link layers: a folder uses one it may not use:${violations}")
endif()
message(STATUS "link layers: each folder uses only what it may:${summary}")
