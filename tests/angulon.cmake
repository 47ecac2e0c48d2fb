# The anchor-point filter's parameters, presets, Tumble and dialog, on the test host.
qv_add_test(angulon_test SOURCES angulon_test.cpp support/dialog_script.cpp LIBS qv_angulon qv_test_host)
