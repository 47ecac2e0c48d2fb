# The generic check of a filter's tables against its block, one program per filter folder
# (qv_add_filter lists them): each links its filter's record, kQvFilter.
get_property(filters GLOBAL PROPERTY QV_FILTERS)
foreach(folder IN LISTS filters)
    qv_add_test(filter_tables_${folder}_test
        SOURCES filter_tables_test.cpp support/filter_tables.cpp
        LIBS qv_${folder})
    target_include_directories(filter_tables_${folder}_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endforeach()

# A preview that fails part way, for each filter on the test host: OK does not keep it.
foreach(folder IN LISTS filters)
    qv_add_test(preview_failure_${folder}_test
        SOURCES preview_failure_test.cpp
        LIBS qv_${folder} qv_test_host)
endforeach()
