# Writes the decorated module-definition file of a Windows DLL.
# A .def file of the project lists plain names with their ordinals
# ("OrvCopyImage @3"). MinGW names a __stdcall function _Name@N, N being the
# bytes of its arguments; this script finds that name for every entry among
# the compiled objects and writes "Name@N @ordinal" lines, which the DLL is
# linked with (--kill-at exports them as plain names) and its import library
# made from. An entry without a __stdcall definition fails the build.
#
# -DNM=nm -DDEF=in.def -DOBJECTS=a.obj;b.obj -DOUT=out.def
# [-DIMPORT_OUT=import.def -DBY_ORDINAL=ON]: also a .def for the import
# library, whose entries are imported by ordinal when BY_ORDINAL is set.
execute_process(COMMAND ${NM} -g --defined-only ${OBJECTS} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${OBJECTS}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ T _[A-Za-z0-9_]+(@[0-9]+)?" definitions "${symbols}")
foreach(definition IN LISTS definitions)
  if(definition MATCHES " T _([A-Za-z0-9_]+)@([0-9]+)$")
    set(stdcall_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  elseif(definition MATCHES " T _([A-Za-z0-9_]+)$")
    set(plain_${CMAKE_MATCH_1} ON)
  endif()
endforeach()

file(STRINGS ${DEF} lines)
set(out "")
set(import "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*LIBRARY[ \t]")
    string(APPEND out "${line}\nEXPORTS\n")
    string(APPEND import "${line}\nEXPORTS\n")
  elseif(line MATCHES "^[ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]+@([0-9]+)[ \t]*$")
    set(name ${CMAKE_MATCH_1})
    set(ordinal ${CMAKE_MATCH_2})
    if(DEFINED stdcall_${name})
      string(APPEND out "  ${name}@${stdcall_${name}} @${ordinal}\n")
      string(APPEND import "  ${name}@${stdcall_${name}} @${ordinal}")
      if(BY_ORDINAL)
        string(APPEND import " NONAME")
      endif()
      string(APPEND import "\n")
    elseif(plain_${name})
      message(FATAL_ERROR "${DEF}: ${name} is defined, but not as a __stdcall function (ORV_CALL)")
    else()
      message(FATAL_ERROR "${DEF}: ${name} is listed, but no function ${name} is compiled")
    endif()
  endif()
endforeach()
file(WRITE ${OUT} "${out}")
if(IMPORT_OUT)
  file(WRITE ${IMPORT_OUT} "${import}")
endif()
