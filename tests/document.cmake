qv_add_test(document_test SOURCES document_test.cpp LIBS qv_document)
