# Shared build settings for the project's own targets.

# Warnings as errors, and the sanitizers when asked for, on one of our targets.
function(horvil_target_settings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
    # GCC 12 reports string concatenations of the standard library as
    # overlapping copies when it optimises (GCC bug 105329): a false alarm.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(HORVIL_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                                                 -fno-sanitize-recover=undefined
                                                 -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# A library of ours: horvil_library(name STATIC|INTERFACE sources...)
function(horvil_library name)
    add_library(${name} ${ARGN})
    horvil_target_settings(${name})
endfunction()

# A GoogleTest executable beside the code it tests, registered with CTest.
# horvil_test(name SOURCES a_test.cpp ... LIBS lib ... [SERIAL])
# SERIAL: its tests run alone (they time real terminals or load every core).
function(horvil_test name)
    if(NOT HORVIL_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    horvil_target_settings(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set(serial FALSE)
    if(T_SERIAL)
        set(serial TRUE)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "HORVIL_DIST_DIR=${HORVIL_DIST_DIR}"
                                    RUN_SERIAL ${serial})
endfunction()

# Every *_test.cpp in `dir` as a test executable of its own, linked with LIBS;
# those named in SERIAL (file names without .cpp) run alone.
# horvil_tests_in(dir LIBS lib ... [SERIAL name ...])
function(horvil_tests_in dir)
    cmake_parse_arguments(T "" "" "LIBS;SERIAL" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    foreach(test ${tests})
        get_filename_component(name ${test} NAME_WE)
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${dir})
        string(REPLACE "/" "_" prefix "${rel}")
        set(serial)
        if(name IN_LIST T_SERIAL)
            set(serial SERIAL)
        endif()
        horvil_test(${prefix}_${name} SOURCES ${test} LIBS ${T_LIBS} ${serial})
    endforeach()
endfunction()

# The sources of `dir` that are not tests, into the variable `out`.
function(horvil_sources_in dir out)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
    set(${out} ${sources} PARENT_SCOPE)
endfunction()
