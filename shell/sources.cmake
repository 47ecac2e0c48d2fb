# The plug-in shell, linked into every deliverable.
add_library(qv_shell STATIC
    ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_frame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/path_segments.cpp
    ${CMAKE_CURRENT_LIST_DIR}/random.cpp
    ${CMAKE_CURRENT_LIST_DIR}/warp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/error_report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter_cycle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_strings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/suites.cpp)
set_target_properties(qv_shell PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(qv_shell PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qv_shell PUBLIC qv_api)
qv_set_warnings(qv_shell)
