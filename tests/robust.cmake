# qvhost on hostile and careless input: entities, damaged state files, failed runs, special
# outputs, interruptions, left-over dialog actions, unresolvable plug-in folder entries.
qv_add_test(robust_test SOURCES robust_test.cpp support/run_program.cpp LIBS qv_session qv_svg qv_system)
target_compile_definitions(robust_test PRIVATE QV_QVHOST="$<TARGET_FILE:qvhost>"
                           QV_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(robust_test qvhost qv_http_module ${QV_DELIVERABLES})
