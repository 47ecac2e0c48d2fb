qv_add_test(dialogs_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dialogs_test.cpp LIBS qv_dialogs)
