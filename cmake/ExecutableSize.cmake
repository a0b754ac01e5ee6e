# The size of what a Release build links (the setup executable a user
# downloads, and the host's Release build the benchmarks time, so that they
# time the code as it is compiled for the product). Kept in this one block:
#
# - every function and datum in a section of its own, and the link drops
#   the sections nothing reaches;
# - size-optimised code (-Os) everywhere but on the hot paths, which keep
#   -O2 (orvane_speed_sources below, called once for the listed sources;
#   the 7z and BZip2 decoders set -O2 on their libraries).
#
# The link map (OrvaneDownloaderSetup.map beside the executable) is what the
# release report reads its contributors from.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
  foreach(lang C CXX)
    string(REGEX REPLACE "-O[0-9s]" "-Os" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
  endforeach()
endif()

# -O2 for the sources of the hot paths (paths relative to the calling
# directory): the MD5 of blocks and files, the range transfers and their
# writes, and the 7z extraction's streams.
function(orvane_speed_sources)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -O2)
  endif()
endfunction()

# The link's map beside the executable (NAME.map): scripts/size-table reads
# from it what takes the executable's room.
function(orvane_link_map target)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  target_link_options(${target} PRIVATE "LINKER:-Map=$<TARGET_FILE_DIR:${target}>/${name}.map")
endfunction()
