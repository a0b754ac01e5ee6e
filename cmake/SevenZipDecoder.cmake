# The 7z C decoder as a static library, compiled for both targets from the
# sources that scripts/bootstrap fetched (ORVANE_7Z_C_DIR). The package
# extraction (src/install) reads 7z archives with it.
set(ORVANE_7Z_C_FILES
  7zAlloc.c 7zArcIn.c 7zBuf.c 7zBuf2.c 7zCrc.c 7zCrcOpt.c 7zDec.c 7zFile.c 7zStream.c
  Bcj2.c Bra.c Bra86.c BraIA64.c CpuArch.c Delta.c Lzma2Dec.c LzmaDec.c Ppmd7.c Ppmd7Dec.c)
if(NOT EXISTS "${ORVANE_7Z_C_DIR}/7zDec.c")
  message(FATAL_ERROR "7z decoder sources missing in ${ORVANE_7Z_C_DIR}: run scripts/bootstrap")
endif()
list(TRANSFORM ORVANE_7Z_C_FILES PREPEND "${ORVANE_7Z_C_DIR}/")

add_library(orvane_7zdec STATIC ${ORVANE_7Z_C_FILES})
target_include_directories(orvane_7zdec SYSTEM PUBLIC "${ORVANE_7Z_C_DIR}")
# PPMd is one of the methods an archive may use.
target_compile_definitions(orvane_7zdec PRIVATE Z7_PPMD_SUPPORT)
# Third-party code compiled as it comes: its warnings are not ours to fix.
target_compile_options(orvane_7zdec PRIVATE -w)
# Optimised as its makers build it (-O2): at -O3 its LZMA decoder loop runs
# slower.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_options(orvane_7zdec PRIVATE -O2)
endif()
if(NOT ORVANE_WIN32)
  # It reads little-endian numbers through unaligned pointers on x86 by
  # design, which UBSan would stop at. It also sets up the limits of an empty
  # BCJ2 stream, whose buffer it never allocates, as null plus zero (found by
  # fuzzing the 7z reading path; harmless, and third-party code). Our own
  # code keeps both checks.
  target_compile_options(orvane_7zdec PRIVATE -fno-sanitize=alignment,pointer-overflow)
endif()

# Two more methods a 7z archive may use, streamed by the extraction: Deflate
# through zlib (Debian's zlib1g-dev on the host, libz-mingw-w64 for Windows)
# and BZip2 through libbzip2, compiled here for both targets from the source
# that scripts/bootstrap fetched (ORVANE_BZIP2_DIR).
if(NOT EXISTS "${ORVANE_BZIP2_DIR}/bzlib.c")
  message(FATAL_ERROR "bzip2 sources missing in ${ORVANE_BZIP2_DIR}: run scripts/bootstrap")
endif()
set(ORVANE_BZIP2_FILES blocksort.c bzlib.c compress.c crctable.c decompress.c huffman.c randtable.c)
list(TRANSFORM ORVANE_BZIP2_FILES PREPEND "${ORVANE_BZIP2_DIR}/")
add_library(orvane_bz2 STATIC ${ORVANE_BZIP2_FILES})
target_include_directories(orvane_bz2 SYSTEM PUBLIC "${ORVANE_BZIP2_DIR}")
target_compile_options(orvane_bz2 PRIVATE -w)
# Its decoder is on the extraction's hot path: -O2 in Release builds, as
# the 7z decoder.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_options(orvane_bz2 PRIVATE -O2)
endif()
if(ORVANE_WIN32)
  target_link_libraries(orvane_7zdec PUBLIC orvane_bz2 z)
else()
  find_package(ZLIB REQUIRED)
  target_link_libraries(orvane_7zdec PUBLIC orvane_bz2 ZLIB::ZLIB)
endif()
