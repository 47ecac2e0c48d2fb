# The shell's unit tests against a scripted host (tests/shell_fake), which the filters'
# unit tests use too.
qv_add_host_library(qv_shell_fake
    SOURCES shell_fake/fake_host.cpp
    INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/shell_fake
    PUBLIC qv_shell GTest::gtest)

qv_add_test(shell_test SOURCES shell_test.cpp LIBS qv_shell_fake qv_shell)
