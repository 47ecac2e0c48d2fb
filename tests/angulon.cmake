# The anchor-point filter's parameters, presets, Tumble and dialog, against the scripted
# host of the shell's tests.
qv_add_test(angulon_test SOURCES angulon_test.cpp LIBS qv_angulon qv_shell_fake)
