# The host session: plug-in life cycle, suites, filter invocations and kept parameters.
qv_add_test(session_test SOURCES session_test.cpp LIBS qv_session)
target_compile_definitions(session_test PRIVATE QV_TEST_PLUGIN_DIR="${QV_TEST_PLUGIN_DIR}")
add_dependencies(session_test QV27_TestPlugin QV27_Angulon)

# The apply operation: open, select, run or repeat, keep the parameter blocks, save.
qv_add_test(apply_test SOURCES apply_test.cpp LIBS qv_session qv_svg)
target_compile_definitions(apply_test PRIVATE QV_TEST_PLUGIN_DIR="${QV_TEST_PLUGIN_DIR}"
                           QV_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(apply_test QV27_TestPlugin QV27_Angulon)
