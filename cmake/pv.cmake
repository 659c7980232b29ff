# Small helpers shared by every folder of the build.
#
# pv_library(name SOURCES a.cpp b.cpp DEPS other PRIVATE_DEPS third)
#                                                    one static library per subsystem: DEPS
#                                                    are libraries its public headers use,
#                                                    PRIVATE_DEPS those only its sources use
#                                                    (their include paths stay inside)
# pv_test(name SOURCES t.cpp DEPS lib)               a GoogleTest program registered with CTest
# pv_bench(name SOURCES b.cpp DEPS lib)              a Google Benchmark program

find_package(GTest REQUIRED)

function(pv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(A_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_DEPS})
  endif()
endfunction()

# pv_test(name SOURCES ... DEPS ... [WORKING_DIRECTORY dir] [ENVIRONMENT VAR=value ...])
function(pv_test name)
  cmake_parse_arguments(A "" "WORKING_DIRECTORY" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # GCC 12 at -O2 warns that a string literal added to a temporary std::string may
  # overlap it (GCC bug 105329); tests build their expected bytes that way all over.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-restrict)
  endif()
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${A_WORKING_DIRECTORY} DISCOVERY_TIMEOUT 60)
  if(A_ENVIRONMENT)
    # A list handed through gtest_discover_tests loses its separators, so ctest
    # reads a script after the discovered tests that gives each its environment.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
    file(WRITE "${script}" "foreach(test IN LISTS ${name}_TESTS)\n"
         "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${A_ENVIRONMENT}\")\n"
         "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

function(pv_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
