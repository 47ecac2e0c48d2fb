# The wedge filter's parameters, settings entries, Tumble and dialog, on the test host.
qv_add_test(wedgery_test SOURCES wedgery_test.cpp support/dialog_script.cpp LIBS qv_wedgery qv_test_host)
