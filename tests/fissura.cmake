# The path cutting filter's parameters, settings entries, Tumble and dialog, on the test host.
qv_add_test(fissura_test SOURCES fissura_test.cpp support/dialog_script.cpp LIBS qv_fissura qv_test_host)
