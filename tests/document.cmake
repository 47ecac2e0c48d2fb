qv_add_test(document_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/document_test.cpp LIBS qv_document)
