# One place for the warnings and the language level of every target.
function(tarnwick_set_options target)
  # Flags GCC and clang both know, since the fuzz build uses clang.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wmissing-declarations
    -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast -Wcast-qual)
  target_compile_features(${target} PUBLIC cxx_std_20)
  if(TARNWICK_GUI)
    # Every connection needs a context object.
    target_compile_definitions(${target} PRIVATE QT_NO_CONTEXTLESS_CONNECT)
  endif()
endfunction()

# A GoogleTest executable for one layer, linked with the shared test support:
#   tarnwick_add_test(NAME [QT_MAIN] SOURCES files... LIBS libs...)
# QT_MAIN: the tests need widgets; they run under the shared main, which makes
# the application on the offscreen platform. Each test is labelled with its
# layer, the name without "test_" (`ctest -L e2e` runs the end-to-end ones).
function(tarnwick_add_test name)
  cmake_parse_arguments(T "QT_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tarnwick_set_options(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gmock)
  if(T_QT_MAIN)
    target_link_libraries(${name} PRIVATE test_support_qt)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  string(REGEX REPLACE "^test_" "" layer "${name}")
  # No test records its runs in the user's history; a test of the history
  # names a library of its own.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION "TARNWICK_HISTORY=set:off"
    LABELS "${layer}")
endfunction()
