qv_add_test(api_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/api_test.cpp LIBS qv_api)
