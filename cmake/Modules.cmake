# Helpers shared by every module's CMakeLists.txt.

# Adds <dir>/CMakeLists.txt and every <dir>/**/CMakeLists.txt below it (each
# module folder is self-contained; nesting is at most three levels deep).
function(brio_add_module_dirs)
  foreach(top IN LISTS ARGN)
    if(NOT EXISTS "${CMAKE_SOURCE_DIR}/${top}")
      continue()
    endif()
    file(GLOB_RECURSE lists RELATIVE "${CMAKE_SOURCE_DIR}" CONFIGURE_DEPENDS
         "${CMAKE_SOURCE_DIR}/${top}/CMakeLists.txt")
    list(SORT lists)
    foreach(l IN LISTS lists)
      get_filename_component(d "${l}" DIRECTORY)
      add_subdirectory("${CMAKE_SOURCE_DIR}/${d}" "${CMAKE_BINARY_DIR}/${d}")
    endforeach()
  endforeach()
endfunction()

# brio_module(<target> [DEPS targets...]): a static library of every .cpp in the
# current folder (an interface library when there is none). Headers are
# included by their path from the repository root: "core/mvvm/ObservableData.h".
function(brio_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB hdrs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE ${hdrs})
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# brio_test(<module target> [DEPS extra...] [LABELS labels...]): one test binary of every .cpp in
# the current folder, each test case registered as its own CTest test (its own process).
function(brio_test module)
  cmake_parse_arguments(T "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(exe test_${module})
  # Every test binary carries the suppressions for libraries built without ThreadSanitizer.
  add_executable(${exe} ${srcs} "${CMAKE_SOURCE_DIR}/tests/support/TsanSuppressions.cpp")
  target_link_libraries(${exe} PRIVATE ${module} ${T_DEPS} brio_testing GTest::gtest GTest::gmock)
  set(props)
  if(T_LABELS)
    set(props PROPERTIES LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST ${props})
endfunction()

# brio_bench(<name> SOURCES ... DEPS ...): a Google Benchmark executable (add bench_support to count allocations).
function(brio_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${B_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
