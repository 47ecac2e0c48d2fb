# The radial distortion engine on the host's own services and document, through the test
# host, against a model of its rules.
qv_add_test(puffora_engine_test SOURCES puffora_engine_test.cpp LIBS qv_puffora qv_test_host)
