# The Windows builds made by the tests windows_dll (i686) and windows_dll_x86_64:
# - windows_resources: each DLL's exports, imports and resources, read from the file, against
#   this build's libraries and the property list's prescribed bytes (and a copy with one
#   resource byte changed, which must fail);
# - wine_scenarios_x86_64: every scenario of tests/scenarios/ run by the Windows test host on
#   the x86_64 DLLs under Wine, and by qvhost on this build's libraries, compared byte for
#   byte (and a scenario with one number changed, which must compare unequal);
# - wine_scenarios_i686: the same on the 32-bit deliverables, where the kernel executes
#   32-bit programs; elsewhere it is reported skipped.
find_package(GTest REQUIRED)
add_executable(windows_resources_test
    ${CMAKE_CURRENT_LIST_DIR}/windows_resources_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/support/expected_pipl.h)
qv_check_sources(windows_resources_test ${CMAKE_CURRENT_LIST_DIR}/windows_resources_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/support/expected_pipl.h)
target_link_libraries(windows_resources_test PRIVATE qv_plugins GTest::gtest GTest::gtest_main
                                                     GTest::gmock)
target_include_directories(windows_resources_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(windows_resources_test PRIVATE
    QV_PLUGIN_DIR="${QV_PLUGIN_DIR}"
    QV_WINDOWS_I686_DIR="${QV_WINDOWS_I686_BUILD}/plugins"
    QV_WINDOWS_X86_64_DIR="${QV_WINDOWS_X86_64_BUILD}/plugins")
qv_set_warnings(windows_resources_test)
add_dependencies(windows_resources_test ${QV_DELIVERABLES})
gtest_discover_tests(windows_resources_test TEST_PREFIX "windows_resources."
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED "windows_i686;windows_x86_64")

set(scenarios angulon fissura puffora wedgery)
set(scenario_files "")
foreach(name IN LISTS scenarios)
    list(APPEND scenario_files ${CMAKE_CURRENT_LIST_DIR}/scenarios/${name}.scenario)
endforeach()
qv_check_sources(wine_scenarios ${scenario_files})
foreach(arch i686 x86_64)
    if(arch STREQUAL "i686")
        set(windows_build ${QV_WINDOWS_I686_BUILD})
    else()
        set(windows_build ${QV_WINDOWS_X86_64_BUILD})
    endif()
    add_test(NAME wine_scenarios_${arch}
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-wine-scenarios.sh ${arch} ${windows_build}
                $<TARGET_FILE:qvhost> ${QV_PLUGIN_DIR} ${CMAKE_BINARY_DIR}/wine-${arch}
                ${scenario_files})
    set_tests_properties(wine_scenarios_${arch} PROPERTIES
        TIMEOUT 1800 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED windows_${arch})
endforeach()
