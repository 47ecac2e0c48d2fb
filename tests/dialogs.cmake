qv_add_test(dialogs_test SOURCES dialogs_test.cpp LIBS qv_dialogs)
