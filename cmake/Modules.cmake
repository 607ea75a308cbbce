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
  brio_declare_module(${name} DEPS ${M_DEPS})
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

# brio_declare_module(<target> [DEPS targets...]): records the current folder as
# the module <target> with its declared dependencies, for the include check
# (tests/structure). brio_module calls it; a module built by hand calls it too.
function(brio_declare_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE ";" "," deps "${M_DEPS}")
  set_property(GLOBAL APPEND PROPERTY BRIO_MODULES "${name} ${folder} ${deps}")
endfunction()

# Writes every declared module as a line "<target> <folder> <dep,dep,...>" (only
# dependencies that are modules themselves) to <file>.
function(brio_write_module_graph file)
  get_property(modules GLOBAL PROPERTY BRIO_MODULES)
  set(names)
  foreach(m IN LISTS modules)
    string(REPLACE " " ";" parts "${m}")
    list(GET parts 0 n)
    list(APPEND names ${n})
  endforeach()
  set(out "")
  foreach(m IN LISTS modules)
    string(REPLACE " " ";" parts "${m}")
    list(GET parts 0 n)
    list(GET parts 1 folder)
    set(kept)
    list(LENGTH parts len)
    if(len GREATER 2)
      list(GET parts 2 deps)
      string(REPLACE "," ";" deps "${deps}")
      foreach(d IN LISTS deps)
        if(d IN_LIST names)
          list(APPEND kept ${d})
        endif()
      endforeach()
    endif()
    string(REPLACE ";" "," kept "${kept}")
    string(APPEND out "${n} ${folder} ${kept}\n")
  endforeach()
  file(WRITE "${file}.tmp" "${out}")
  file(COPY_FILE "${file}.tmp" "${file}" ONLY_IF_DIFFERENT)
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
