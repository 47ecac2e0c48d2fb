# The host session: plug-in life cycle, suites, filter invocations and kept parameters.
if(TARGET qv_session)
    qv_add_test(session_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/session_test.cpp LIBS qv_session)
    if(TARGET QV27_TestPlugin)
        target_compile_definitions(session_test PRIVATE QV_TEST_PLUGIN_DIR="${QV_TEST_PLUGIN_DIR}")
        add_dependencies(session_test QV27_TestPlugin)
    endif()
    if(TARGET QV27_Angulon)
        add_dependencies(session_test QV27_Angulon)
    endif()
endif()

# The shell's error report through the session, with QV27_Angulon's resources.
if(TARGET qv_session AND TARGET qv_angulon)
    qv_add_test(session_errors_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/session_errors_test.cpp
                LIBS qv_session qv_shell qv_angulon)
    if(TARGET QV27_Angulon)
        add_dependencies(session_errors_test QV27_Angulon)
    endif()
endif()

# The apply operation: open, select, run or repeat, keep the parameter blocks, save.
if(TARGET qv_session AND TARGET QV27_TestPlugin)
    qv_add_test(apply_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/apply_test.cpp
                LIBS qv_session qv_svg)
    target_compile_definitions(apply_test PRIVATE QV_TEST_PLUGIN_DIR="${QV_TEST_PLUGIN_DIR}")
    add_dependencies(apply_test QV27_TestPlugin)
    if(TARGET QV27_Angulon)
        add_dependencies(apply_test QV27_Angulon)
    endif()
endif()
