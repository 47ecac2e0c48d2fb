# The anchor-point filter's parameters, presets, Tumble and dialog, against the scripted
# host of the shell's tests.
qv_add_test(angulon_test SOURCES angulon_test.cpp LIBS qv_angulon qv_shell_fake)

# The generic check of the filter's tables against its block.
qv_add_test(filter_tables_angulon_test
    SOURCES filter_tables_test.cpp support/filter_tables.cpp
    LIBS qv_angulon)
target_include_directories(filter_tables_angulon_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
