qv_add_test(api_test SOURCES api_test.cpp LIBS qv_api)
