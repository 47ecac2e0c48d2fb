# The shell's unit tests, with a small filter of the test, on the test host.
qv_add_test(shell_test SOURCES shell_test.cpp LIBS qv_test_host qv_shell)

# The shell's error report with QV27_Angulon's own error table and dialogs, on the test host.
qv_add_test(error_report_test SOURCES error_report_test.cpp
            LIBS qv_test_host qv_shell qv_angulon)
