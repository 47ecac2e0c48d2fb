qv_add_test(services_test SOURCES services_test.cpp LIBS qv_services)
