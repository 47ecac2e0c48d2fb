qv_add_test(services_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/services_test.cpp LIBS qv_services)
