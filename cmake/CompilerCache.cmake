# Compiles go through ccache whichever front end runs the build (make, a plain
# `cmake --build`, an IDE), with the settings that let the cache hit: paths
# relative to the source folder, so that clones share entries; no hashing of
# the working directory; and the sloppiness the precompiled headers need. A
# miss takes the headers a compile read from the dependency file the compiler
# writes for ninja anyway (depend mode), instead of running the preprocessor
# once more to find them: on a cold cache that second run cost about a second
# of CPU per unity batch, a tenth of the build. A launcher given on the
# command line is left alone.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(BRINDLE_CCACHE_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launcher)
  file(CONFIGURE OUTPUT ${BRINDLE_CCACHE_LAUNCHER} @ONLY CONTENT [=[
#!/bin/sh
export CCACHE_BASEDIR='@CMAKE_SOURCE_DIR@'
export CCACHE_NOHASHDIR=1
export CCACHE_DEPEND=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
exec '@CCACHE_PROGRAM@' "$@"
]=])
  file(CHMOD ${BRINDLE_CCACHE_LAUNCHER} PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_C_COMPILER_LAUNCHER ${BRINDLE_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${BRINDLE_CCACHE_LAUNCHER})
endif()
# A clang precompiled header records the times of the headers it holds, so a
# fresh build of it never equals the cached one and every compile that uses
# it misses; without them it is the same file each time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
