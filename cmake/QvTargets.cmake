# The host side: qvhost's libraries and program, the tests and the benchmarks. Each target
# takes the project's warnings; every listed source must exist.
#
# qv_add_host_library(<name> SOURCES <file>... [INCLUDE <dir>...] [PUBLIC <lib>...]
#                     [PRIVATE <lib>...])
#   A static library; INCLUDE names its public include directories.
#
# qv_add_program(<name> SOURCES <file>... [PRIVATE <lib>...])
#   An executable at the top of the build tree (build/<name>).
#
# qv_add_host_module(<name> OUTPUT <file stem> SOURCES <file>... [PRIVATE <lib>...])
#   A module the program loads when it needs it (dlopen), at the top of the build tree
#   (build/<file stem>.so), exporting only what its sources mark visible.
#
# qv_add_test(<name> SOURCES <file>... [LIBS <lib>...])
#   A GoogleTest program whose tests ctest lists one by one. It knows the test data folder
#   (QV_TEST_DATA_DIR) and the deliverables' folder (QV_PLUGIN_DIR).
#
# qv_add_benchmark(<name> SOURCES <file>... [LIBS <lib>...])
#   A Google Benchmark program.
include_guard(GLOBAL)
include(QvCommon)
include(GoogleTest)

function(_qv_parse_target kind name)
    cmake_parse_arguments(T "" "" "SOURCES;INCLUDE;PUBLIC;PRIVATE;LIBS" ${ARGN})
    if(NOT T_SOURCES OR T_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${kind}(${name} SOURCES <file>...): "
                            "unexpected '${T_UNPARSED_ARGUMENTS}' or no sources")
    endif()
    qv_check_sources("${kind}(${name})" ${T_SOURCES})
    foreach(key SOURCES INCLUDE PUBLIC PRIVATE LIBS)
        set(T_${key} "${T_${key}}" PARENT_SCOPE)
    endforeach()
endfunction()

function(qv_add_host_library name)
    _qv_parse_target(qv_add_host_library ${name} ${ARGN})
    add_library(${name} STATIC ${T_SOURCES})
    target_include_directories(${name} PUBLIC ${T_INCLUDE})
    target_link_libraries(${name} PUBLIC ${T_PUBLIC} PRIVATE ${T_PRIVATE})
    qv_set_warnings(${name})
endfunction()

function(qv_add_program name)
    _qv_parse_target(qv_add_program ${name} ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_PRIVATE})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    qv_set_warnings(${name})
endfunction()

function(qv_add_host_module name)
    cmake_parse_arguments(M "" "OUTPUT" "" ${ARGN})
    _qv_parse_target(qv_add_host_module ${name} ${M_UNPARSED_ARGUMENTS})
    add_library(${name} MODULE ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_PRIVATE})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${M_OUTPUT}
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    qv_set_warnings(${name})
endfunction()

function(qv_add_test name)
    _qv_parse_target(qv_add_test ${name} ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        QV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        QV_PLUGIN_DIR="${QV_PLUGIN_DIR}")
    qv_set_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

function(qv_add_benchmark name)
    _qv_parse_target(qv_add_benchmark ${name} ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} benchmark::benchmark)
    qv_set_warnings(${name})
endfunction()
