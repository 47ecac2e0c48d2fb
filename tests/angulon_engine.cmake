# The anchor-point engine against a scripted host and on the host's own services, document
# and SVG files.
qv_add_test(angulon_engine_test SOURCES angulon_engine_test.cpp
            LIBS qv_angulon qv_services qv_document qv_svg)
