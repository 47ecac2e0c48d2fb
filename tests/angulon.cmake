# The anchor-point filter's parameters, presets, Tumble and dialog, on the test host.
qv_add_test(angulon_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/angulon_test.cpp
            LIBS qv_angulon qv_test_host)

# The generic check of the filter's tables against its block.
qv_add_test(filter_tables_angulon_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_tables_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/support/filter_tables.cpp
    LIBS qv_angulon)
target_include_directories(filter_tables_angulon_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
