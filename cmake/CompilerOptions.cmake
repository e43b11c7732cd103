# Warnings for every target of ours; errors in CI.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow)
# GCC 12 reports out-of-bounds or over-reading memcpy inside std::vector::insert at -O2 where there is
# none (a known false positive of that release); which call sites it flags changes with inlining, so sanitizer
# builds trip over new ones. ASan checks real bounds when the tests run.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
endif()
if(ORVANE_WERROR)
  add_compile_options(-Werror)
endif()

if(ORVANE_SANITIZE)
  add_compile_options(-fsanitize=${ORVANE_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${ORVANE_SANITIZE})
  if(ORVANE_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# lld links the test programs several times faster than the default ld.bfd; the build
# falls back to the default linker where lld is not installed.
option(ORVANE_LLD "Link with lld when it is installed" ON)
if(ORVANE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld ORVANE_HAVE_LLD)
  if(ORVANE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Test and benchmark programs keep line tables only (-g1): enough for a backtrace with file
# and line, while the variable locations of -g cost their -O2 compiles much time and
# their links much reading. The programs people debug (src/, tools/) keep -g.
function(orvane_line_tables_only target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endfunction()

# Test programs also compile at -O1: what they test is built in src/ with the programs'
# flags, and their own code (assertions, fixtures) takes the -O2 inliner long for nothing.
function(orvane_test_program_options target)
  orvane_line_tables_only(${target})
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endfunction()

# Adds each listed subfolder. One without a CMakeLists.txt stops the configuration: a
# misspelt or moved folder would otherwise leave its sources or tests out without a word.
function(orvane_add_existing_subdirectories)
  foreach(sub IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${sub} has no CMakeLists.txt")
    endif()
    add_subdirectory(${sub})
  endforeach()
endfunction()

# orvane_unity(TARGET) : TARGET's sources compile four to a file, each of which would
# otherwise load the precompiled header again. Included into the combined file, a type in
# an anonymous namespace no longer sits in the main file, which GCC would warn about for
# every class built on it.
function(orvane_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
