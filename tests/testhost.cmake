# The test host: plug-ins linked into a test run in a real host session, with suites made
# missing or failing, calls counted and observed, and dialogs driven by the dialog manager's
# events (tests/testhost/test_host.h). The plug-in's resources come from the deliverable's
# compiled resources.
qv_add_host_library(qv_test_host
    SOURCES testhost/test_host.cpp
    INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/testhost
    PUBLIC qv_session qv_shell GTest::gtest)
target_compile_definitions(qv_test_host PRIVATE
    QV_COMPILED_RESOURCE_DIR="${CMAKE_BINARY_DIR}/resources")
add_dependencies(qv_test_host qv_resources)

# The test host's own plans and observers, with the anchor-point deliverable linked.
qv_add_test(testhost_test SOURCES testhost_test.cpp LIBS qv_angulon qv_test_host)
