# qvhost end to end: the built program runs as a process.
find_package(nlohmann_json 3 REQUIRED)
qv_add_test(cli_test SOURCES cli_test.cpp support/run_program.cpp
    LIBS qv_session qv_svg nlohmann_json::nlohmann_json)
target_compile_definitions(cli_test PRIVATE
    QV_QVHOST="$<TARGET_FILE:qvhost>"
    QV_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
    QV_TEST_PLUGIN_DIR="${QV_TEST_PLUGIN_DIR}"
    QV_BROKEN_PLUGIN_DIR="${QV_BROKEN_PLUGIN_DIR}")
add_dependencies(cli_test
    qvhost QV27_TestPlugin qv_broken_entry qv_no_pipl qv_no_resources ${QV_DELIVERABLES})

# qvhost end to end on the art conventions of a real host: paints, hidden art, new art.
qv_add_test(cli_art_test SOURCES cli_art_test.cpp support/run_program.cpp LIBS qv_session qv_svg)
target_compile_definitions(cli_art_test PRIVATE QV_QVHOST="$<TARGET_FILE:qvhost>")
add_dependencies(cli_art_test qvhost ${QV_DELIVERABLES})
