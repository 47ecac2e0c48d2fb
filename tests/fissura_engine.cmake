# The path cutting engine on the host's own services and document, through the test host.
qv_add_test(fissura_engine_test SOURCES fissura_engine_test.cpp LIBS qv_fissura qv_test_host)
