# The generic check of a filter's tables against its block, one program per filter folder
# (qv_add_filter lists them): each links its filter's record, kQvFilter. Each also runs
# `qvhost describe --json` on its filter's deliverable.
find_package(nlohmann_json 3 REQUIRED)
get_property(filters GLOBAL PROPERTY QV_FILTERS)
foreach(folder IN LISTS filters)
    qv_add_test(filter_tables_${folder}_test
        SOURCES filter_tables_test.cpp support/filter_tables.cpp support/run_program.cpp
        LIBS qv_${folder} nlohmann_json::nlohmann_json)
    target_include_directories(filter_tables_${folder}_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_compile_definitions(filter_tables_${folder}_test PRIVATE
        QV_QVHOST="$<TARGET_FILE:qvhost>")
    add_dependencies(filter_tables_${folder}_test qvhost ${QV_DELIVERABLES})
endforeach()

# A preview that fails part way, for each filter on the test host: OK does not keep it.
foreach(folder IN LISTS filters)
    qv_add_test(preview_failure_${folder}_test
        SOURCES preview_failure_test.cpp
        LIBS qv_${folder} qv_test_host)
endforeach()
