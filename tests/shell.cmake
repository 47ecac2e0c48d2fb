# The shell's unit tests, with a small filter of the test, on the test host.
qv_add_test(shell_test SOURCES shell_test.cpp LIBS qv_test_host qv_shell)
