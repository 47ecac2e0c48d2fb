# qvhost end to end: the built program runs as a process.
if(TARGET qvhost)
    qv_add_test(cli_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli_test.cpp LIBS qv_session qv_svg)
    target_compile_definitions(cli_test PRIVATE
        QV_QVHOST="$<TARGET_FILE:qvhost>"
        QV_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
        QV_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/testplugins"
        QV_BROKEN_PLUGIN_DIR="${CMAKE_BINARY_DIR}/testplugins-broken")
    add_dependencies(cli_test qvhost)
    foreach(plugin QV27_TestPlugin QV27_Angulon qv_broken_entry qv_no_pipl qv_no_resources)
        if(TARGET ${plugin})
            add_dependencies(cli_test ${plugin})
        endif()
    endforeach()
endif()
