# Shared build settings for the project's own targets.
#
# Every part of the tree is a target of its own with an include root of its
# own: a folder of the build that holds links to that part's headers and to
# nothing else. A target sees the roots of the targets it links, so an
# include of a part it does not link fails to compile.

# Warnings as errors, and the sanitizers when asked for, on one of our targets.
# A dropped Result or Status (platform/result.h) is an unused-result warning,
# so it does not build; the warning is on by default and named to stay on.
function(horvil_target_settings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wunused-result
                                             -Werror)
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

# The headers of `folders` (paths below src/) as the include root of `target`:
# each header linked into build/include_roots/TARGET/FOLDER/, so that it is
# included by its path below src/ ("platform/sim/chip/rtc_chip.h").
function(horvil_include_root target)
    set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
    file(REMOVE_RECURSE ${root})
    foreach(folder ${ARGN})
        set(source ${CMAKE_SOURCE_DIR}/src/${folder})
        if(NOT IS_DIRECTORY ${source})
            message(FATAL_ERROR "${target}: no folder src/${folder}")
        endif()
        file(GLOB headers CONFIGURE_DEPENDS ${source}/*.h)
        file(MAKE_DIRECTORY ${root}/${folder})
        foreach(header ${headers})
            get_filename_component(name ${header} NAME)
            file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
        endforeach()
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# The sources of `folder` (below src/) that are neither tests nor a
# program's main() (`*_main.cpp`), into `out`; a folder without any is a
# configuration error.
function(horvil_sources_of folder out)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "_(unittest|main)\\.cpp$")
    if(NOT sources)
        message(FATAL_ERROR "src/${folder}: no sources")
    endif()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# A part of the tree as a library: the sources of its folders, its include
# root, its links.
# horvil_part(name FOLDERS folder... [LINKS lib...] [PRIVATE_LINKS lib...] [HEADER_ONLY])
function(horvil_part name)
    cmake_parse_arguments(P "HEADER_ONLY" "" "FOLDERS;LINKS;PRIVATE_LINKS" ${ARGN})
    if(P_HEADER_ONLY)
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${P_LINKS})
    else()
        set(sources)
        foreach(folder ${P_FOLDERS})
            horvil_sources_of(${folder} folder_sources)
            list(APPEND sources ${folder_sources})
        endforeach()
        add_library(${name} STATIC ${sources})
        horvil_target_settings(${name})
        target_link_libraries(${name} PUBLIC ${P_LINKS} PRIVATE ${P_PRIVATE_LINKS})
    endif()
    horvil_include_root(${name} ${P_FOLDERS})
endfunction()

# A GoogleTest executable registered with CTest under its labels.
# horvil_test(name SOURCES a.cpp ... LIBS lib ... LABELS label ... [SERIAL])
# SERIAL: its tests run alone (they time real terminals or load every core).
function(horvil_test name)
    cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_LABELS)
        message(FATAL_ERROR "test ${name}: no label")
    endif()
    add_executable(${name} ${T_SOURCES})
    horvil_target_settings(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set(serial FALSE)
    if(T_SERIAL)
        set(serial TRUE)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "HORVIL_DIST_DIR=${HORVIL_DIST_DIR}"
                                    RUN_SERIAL ${serial}
                                    LABELS "${T_LABELS}")
endfunction()

# Every *_unittest.cpp of `folder` (below src/) as a test executable of its
# own, linked with LIBS and labelled `unit`; those named in SLOW (file names
# without .cpp) are labelled `slow` instead and run alone.
# horvil_unittests(folder LIBS lib ... [SLOW name ...])
function(horvil_unittests folder)
    if(NOT HORVIL_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "" "LIBS;SLOW" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*_unittest.cpp)
    foreach(test ${tests})
        get_filename_component(name ${test} NAME_WE)
        string(REPLACE "/" "_" prefix "${folder}")
        if(name IN_LIST T_SLOW)
            horvil_test(${prefix}_${name} SOURCES ${test} LIBS ${T_LIBS} LABELS slow SERIAL)
        else()
            horvil_test(${prefix}_${name} SOURCES ${test} LIBS ${T_LIBS} LABELS unit)
        endif()
    endforeach()
endfunction()
