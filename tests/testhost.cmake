# The test host: plug-ins linked into a test run in a real host session, with suites made
# missing or failing, calls counted and observed, and dialogs driven by the dialog manager's
# events (tests/testhost/test_host.h). The plug-in's resources come from the deliverable's
# compiled resources.
add_library(qv_test_host STATIC
    ${CMAKE_CURRENT_LIST_DIR}/testhost/test_host.cpp)
target_include_directories(qv_test_host PUBLIC ${CMAKE_CURRENT_LIST_DIR}/testhost)
target_link_libraries(qv_test_host PUBLIC qv_session qv_shell GTest::gtest)
target_compile_definitions(qv_test_host PRIVATE
    QV_COMPILED_RESOURCE_DIR="${CMAKE_BINARY_DIR}/resources")
add_dependencies(qv_test_host qv_resources)
qv_set_warnings(qv_test_host)

# The test host's own plans and observers, with the anchor-point deliverable linked.
qv_add_test(testhost_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/testhost_test.cpp
            LIBS qv_angulon qv_test_host)
