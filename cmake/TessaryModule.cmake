# tessary_module(NAME [EXCLUDE regex] [DEPENDS lib...]): a static library from every .cpp below the
# calling folder, with src/ as its include root and tessary_build_options passed on.
function(tessary_module name)
  cmake_parse_arguments(M "" "EXCLUDE" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  if(sources)
    add_library(tessary_${name} STATIC ${sources})
    target_include_directories(tessary_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(tessary_${name} PUBLIC tessary_build_options ${M_DEPENDS})
    target_compile_options(tessary_${name} PRIVATE ${tessary_fuzzed_options})
  else()
    add_library(tessary_${name} INTERFACE)
    target_include_directories(tessary_${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(tessary_${name} INTERFACE tessary_build_options ${M_DEPENDS})
  endif()
endfunction()

# tessary_test(NAME LIBS...): a GoogleTest executable from every .cpp in the calling
# folder, registered with CTest.
function(tessary_test name)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE tessary_build_options ${ARGN} GTest::gtest GTest::gmock
    GTest::gtest_main)
  # GoogleTest's header is most of what a test file parses: it is parsed once, by the first
  # test program, whose precompiled form the others load.
  get_property(pch_owner GLOBAL PROPERTY tessary_test_pch_owner)
  if(pch_owner)
    target_precompile_headers(test_${name} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(test_${name} PRIVATE <gtest/gtest.h> <filesystem> <fstream>
      <sstream> <string> <vector>)
    set_property(GLOBAL PROPERTY tessary_test_pch_owner test_${name})
  endif()
  target_compile_definitions(test_${name} PRIVATE
    TESSARY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TESSARY_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # CTest names are the GoogleTest names, without the printed parameter after them: every
  # parameterised table names its rows (tests/support/case_name.h).
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
endfunction()
