# zazava_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
#   One static library per source folder. Headers are included by their path
#   from the repository root: #include "common/json/codec.h".
#
# zazava_tests(<library> SOURCES ... [DEPS ...] [LABELS ...])
#   One GoogleTest executable per library, <library>_tests, with each test
#   registered in CTest on its own so that `ctest -j` runs them side by side.

function(zazava_target_defaults target)
  target_compile_options(${target} PRIVATE ${ZAZAVA_WARNING_FLAGS})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

function(zazava_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  zazava_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

function(zazava_tests library)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  set(exe ${library}_tests)
  add_executable(${exe} ${ARG_SOURCES})
  zazava_target_defaults(${exe})
  target_link_libraries(${exe} PRIVATE ${library} ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${exe} PRIVATE
    ZAZAVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZAZAVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()

# zazava_benchmark(<name> SOURCES ... DEPS ...): a Google Benchmark program in bench/.
function(zazava_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zazava_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
