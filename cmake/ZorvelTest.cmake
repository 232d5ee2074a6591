find_package(GTest REQUIRED)

option(ZORVEL_TEST_THREADS_ONLY "Build only the test programs that run threads (the ThreadSanitizer build)" OFF)
option(ZORVEL_BENCHMARKS "Build the benchmarks (meant for a Release build without sanitizers)" OFF)

# The precompiled headers of the Qt test programs: one file that every program reuses, where a
# copy per program took some 170 MB of disk each in the sanitizer build. Made once, by the first
# Qt test program. It is compiled as they are, but for Qt Test: that defines each program's own
# folder, which would void the shared file, and none of these headers reads it.
function(zorvel_qt_test_header_owner)
    if(TARGET zorvel_qt_test_headers)
        return()
    endif()
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_library(zorvel_qt_test_headers OBJECT ${PROJECT_SOURCE_DIR}/tests/support/QtTestHeaders.cpp)
    target_link_libraries(zorvel_qt_test_headers PRIVATE Qt6::Widgets GTest::gtest GTest::gmock)
    target_include_directories(zorvel_qt_test_headers PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(zorvel_qt_test_headers PRIVATE
                               ZORVEL_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    target_precompile_headers(zorvel_qt_test_headers PRIVATE <gtest/gtest.h> <QApplication> <QDialog> <QLabel>
                              <QLineEdit> <QPushButton> <QWidget> <functional> <memory> <string> <vector>)
endfunction()

# zorvel_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [QT] [THREADS] [SHARDS n])
# One test executable per source folder. Programs of the core link the shared helpers of
# tests/support. THREADS marks a program that runs threads: its ctest entries carry the label
# "threads", which the ThreadSanitizer build runs.
# ctest runs each program whole, not one process per test: the sanitizers' and Qt's start-up
# cost about a second a process. A long program gives SHARDS n, and ctest runs it as n entries
# "NAME.i/n", each a share of its tests (GoogleTest's own sharding), so that the cores stay busy
# and no entry runs for minutes. One test alone: NAME --gtest_filter=Suite.Test.
function(zorvel_add_test NAME)
    cmake_parse_arguments(ZT "QT;THREADS" "SHARDS" "SOURCES;LIBS" ${ARGN})
    if(ZORVEL_TEST_THREADS_ONLY AND NOT ZT_THREADS)
        return()
    endif()
    set(libs ${ZT_LIBS})
    if("zorvel_core" IN_LIST libs)
        list(APPEND libs zorvel_test_support)
    endif()
    add_executable(${NAME} ${ZT_SOURCES})
    target_link_libraries(${NAME} PRIVATE ${libs} GTest::gtest GTest::gmock)
    if(ZT_QT)
        # Qt tests: a main that makes one QApplication on the offscreen platform.
        find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
        target_sources(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
        target_link_libraries(${NAME} PRIVATE Qt6::Widgets Qt6::Test)
        # GoogleTest and the common Qt widgets, parsed once for all the Qt test programs.
        zorvel_qt_test_header_owner()
        target_precompile_headers(${NAME} REUSE_FROM zorvel_qt_test_headers)
    else()
        target_link_libraries(${NAME} PRIVATE GTest::gtest_main)
    endif()
    target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${NAME} PRIVATE ZORVEL_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    # Passed as one quoted value: spread out among the PROPERTIES arguments, the list would split
    # into pairs, and all but its first variable would become properties of their own.
    set(environment "TZ=UTC" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    if(ZT_QT)
        list(APPEND environment "QT_QPA_PLATFORM=offscreen")
    else()
        list(APPEND environment "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0")
    endif()
    # The ThreadSanitizer run stops at the first report; tests/tsan.supp says what of Qt's and GLib's
    # own calls it ignores, and why.
    if(ZORVEL_SANITIZE_THREAD)
        list(APPEND environment
             "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
    endif()
    set(labels)
    if(ZT_THREADS)
        set(labels threads)
    endif()
    set_property(GLOBAL APPEND PROPERTY ZORVEL_TEST_TARGETS ${NAME})
    if(NOT ZT_SHARDS OR ZT_SHARDS LESS 2)
        add_test(NAME ${NAME} COMMAND ${NAME})
        set_tests_properties(${NAME} PROPERTIES ENVIRONMENT "${environment}" LABELS "${labels}")
        return()
    endif()
    math(EXPR last "${ZT_SHARDS} - 1")
    foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        set(test ${NAME}.${number}/${ZT_SHARDS})
        add_test(NAME ${test} COMMAND ${NAME})
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}" LABELS "${labels}")
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=${ZT_SHARDS}
                                                               GTEST_SHARD_INDEX=${index})
    endforeach()
endfunction()

# zorvel_add_benchmark(NAME SOURCES a.cpp LIBS lib1 lib2)
# A measurement, not a test: built only with ZORVEL_BENCHMARKS and run by `make bench`. Those of
# the core link the tests' scratch folders too, so their debug trace and diagnostic reports go to
# a temporary folder and not to the folder they are started from.
function(zorvel_add_benchmark NAME)
    if(NOT ZORVEL_BENCHMARKS)
        return()
    endif()
    cmake_parse_arguments(ZB "" "" "SOURCES;LIBS" ${ARGN})
    find_package(benchmark REQUIRED)
    set(libs ${ZB_LIBS})
    if("zorvel_core" IN_LIST libs AND NOT "zorvel_test_support" IN_LIST libs)
        list(APPEND libs zorvel_test_support)
    endif()
    add_executable(${NAME} ${ZB_SOURCES})
    target_link_libraries(${NAME} PRIVATE ${libs} benchmark::benchmark)
    target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${NAME} PRIVATE ZORVEL_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    set_property(GLOBAL APPEND PROPERTY ZORVEL_BENCHMARK_TARGETS ${NAME})
endfunction()
