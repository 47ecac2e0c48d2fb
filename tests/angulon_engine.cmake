# The anchor-point engine on the host's own services and document, through the test host,
# and on documents read from SVG.
qv_add_test(angulon_engine_test SOURCES angulon_engine_test.cpp
            LIBS qv_angulon qv_test_host qv_svg)
