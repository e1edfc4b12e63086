# The Windows DLLs orvimage.dll and orvcommon.dll: their exports stand at
# the ordinals of include/orvimage.def and src/common/orvcommon.def, under
# plain (undecorated) names, and orvimage.dll imports OrvCommon by ordinal.

# Links target with the decorated form of def_file (cmake/decorate_def.cmake)
# and replaces its import library by one made with dlltool from the same
# list, whose symbols keep their __stdcall decoration, so that a caller
# compiled against include/orvimage.h links. With BY_ORDINAL, callers import
# the functions by ordinal.
function(orv_windows_exports target def_file objects)
  cmake_parse_arguments(PARSE_ARGV 3 arg "BY_ORDINAL" "" "")
  set(def ${PROJECT_SOURCE_DIR}/${def_file})
  set(decorated ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.def)
  set(import ${CMAKE_CURRENT_BINARY_DIR}/${target}_import.def)
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDEF=${def} "-DOBJECTS=${objects}" -DOUT=${decorated}
      -DIMPORT_OUT=${import} -DBY_ORDINAL=${arg_BY_ORDINAL} -P ${PROJECT_SOURCE_DIR}/cmake/decorate_def.cmake
    VERBATIM)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --kill-at -d ${import} -D $<TARGET_FILE_NAME:${target}>
      -l $<TARGET_LINKER_FILE:${target}>
    VERBATIM)
  target_link_options(${target} PRIVATE -Wl,--kill-at ${decorated})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def} ${PROJECT_SOURCE_DIR}/cmake/decorate_def.cmake)
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()

orv_windows_exports(orvcommon src/common/orvcommon.def $<TARGET_OBJECTS:orvcommon> BY_ORDINAL)
orv_windows_exports(orvimage include/orvimage.def $<TARGET_OBJECTS:orvimage_objects>)
# The Windows headers without the min and max macros and the rarely used
# services, and M_PI from <cmath> in strict C++ too.
target_compile_definitions(orvimage_objects PUBLIC NOMINMAX WIN32_LEAN_AND_MEAN _USE_MATH_DEFINES)
target_compile_definitions(orvcommon PRIVATE NOMINMAX WIN32_LEAN_AND_MEAN)
# OpenJPEG is linked in (scripts/build-windows builds the static library).
target_compile_definitions(orvimage_objects PUBLIC OPJ_STATIC)

# GDI, DrawDib, COM and OLE Automation of the platform layer.
set(ORV_WINDOWS_LIBRARIES gdi32 vfw32 ole32 oleaut32 uuid)
target_link_libraries(orvimage_objects PUBLIC ${ORV_WINDOWS_LIBRARIES})
target_link_libraries(orvimage PRIVATE ${ORV_WINDOWS_LIBRARIES})

# Programs and DLLs in one folder, where Windows finds the DLLs a program loads.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set_target_properties(orvcommon orvimage PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
