# DLLs the Windows programs take from System32 only.
#
# The setup runs elevated from the user's Downloads folder, and Windows looks
# for an imported DLL beside the executable first unless it is one of its
# known DLLs (always from System32). So the executable imports directly only
# known DLLs; every other DLL it needs is delay-loaded: its calls go through
# a delay-import library made here from MinGW's import library, and the
# executable's delay-load hook (src/app/win32/dll_loading.cpp) loads the DLL
# from System32 at its first call.
#
# Each name below becomes an imported target of the same name, so every
# `target_link_libraries(... crypt32)` in the build (libcurl's interface too)
# links the delay-import library instead of the plain one. The libraries are
# made when the build folder is configured; they depend on the toolchain only.
# tests/wine/dll_planting_test.sh checks the executable's import table
# against the known DLLs.
# comctl32 as well: the manifest's common-controls assembly answers its load
# wherever it comes from, but a direct import would still name a DLL that is
# not a known one.
set(ORVANE_DELAY_LOADED_DLLS bcrypt comctl32 crypt32 netapi32 secur32)

function(orvane_delay_import_library name)
  set(out_dir "${CMAKE_BINARY_DIR}/delay-imports")
  set(library "${out_dir}/lib${name}.a")
  if(NOT EXISTS "${library}")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${name}.a
                    OUTPUT_VARIABLE import_library OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${import_library}" OR NOT EXISTS "${import_library}")
      message(FATAL_ERROR "MinGW's import library of ${name}.dll was not found")
    endif()
    # The exported functions, as the import library's thunks name them
    # (stdcall names keep their "@n": dlltool -k drops it from the name the
    # DLL is asked for).
    execute_process(COMMAND ${MINGW_TRIPLE}-nm "${import_library}"
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_failed)
    if(nm_failed)
      message(FATAL_ERROR "${MINGW_TRIPLE}-nm could not read ${import_library}")
    endif()
    string(REGEX MATCHALL "[0-9a-f]+ T _[A-Za-z0-9_@?$]+" thunks "${symbols}")
    set(definition "LIBRARY ${name}.dll\nEXPORTS\n")
    foreach(thunk ${thunks})
      string(REGEX REPLACE "^[0-9a-f]+ T _" "" export "${thunk}")
      string(APPEND definition "${export}\n")
    endforeach()
    file(MAKE_DIRECTORY "${out_dir}")
    file(WRITE "${out_dir}/${name}.def" "${definition}")
    # Made inside the folder: dlltool names its symbols after the library's
    # path as given.
    execute_process(COMMAND ${MINGW_TRIPLE}-dlltool -k -d ${name}.def -D ${name}.dll -y lib${name}.a
                    WORKING_DIRECTORY "${out_dir}" RESULT_VARIABLE dlltool_failed)
    if(dlltool_failed OR NOT EXISTS "${library}")
      message(FATAL_ERROR "the delay-import library of ${name}.dll could not be made")
    endif()
  endif()
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${library}")
endfunction()

foreach(dll ${ORVANE_DELAY_LOADED_DLLS})
  orvane_delay_import_library(${dll})
endforeach()
