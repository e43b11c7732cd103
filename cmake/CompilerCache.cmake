# ccache, when installed, caches every compile; the build never needs it. A launcher
# given on the command line (-DCMAKE_CXX_COMPILER_LAUNCHER=...) wins; -DORVANE_CCACHE=OFF
# turns it off.
option(ORVANE_CCACHE "Compile through ccache when it is installed" ON)

if(ORVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(ORVANE_CCACHE_PROGRAM ccache)
  if(ORVANE_CCACHE_PROGRAM)
    # The precompiled headers are cached too only when ccache may ignore their
    # timestamps and the macros they define.
    set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${ORVANE_CCACHE_PROGRAM})
    message(STATUS "Compiling through ${ORVANE_CCACHE_PROGRAM}")
  endif()
endif()
