# The shell's unit tests against a scripted host (tests/shell_fake), which the filters'
# unit tests use too.
add_library(qv_shell_fake STATIC ${CMAKE_CURRENT_LIST_DIR}/shell_fake/fake_host.cpp)
target_include_directories(qv_shell_fake PUBLIC ${CMAKE_CURRENT_LIST_DIR}/shell_fake)
target_link_libraries(qv_shell_fake PUBLIC qv_shell GTest::gtest)
qv_set_warnings(qv_shell_fake)

qv_add_test(shell_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_test.cpp LIBS qv_shell_fake qv_shell)
