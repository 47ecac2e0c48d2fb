# The radial distortion filter's parameters, presets, Tumble and dialog, on the test host.
qv_add_test(puffora_test SOURCES puffora_test.cpp support/dialog_script.cpp LIBS qv_puffora qv_test_host)
