# The slice generator on the host's own services and document, through the test host.
qv_add_test(wedgery_engine_test SOURCES wedgery_engine_test.cpp LIBS qv_wedgery qv_test_host)
