# The anchor-point filter's parameters, presets, Tumble and dialog, against the scripted
# host of the shell's tests.
if(TARGET qv_angulon AND TARGET qv_shell_fake AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/angulon_test.cpp)
    qv_add_test(angulon_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/angulon_test.cpp
                LIBS qv_angulon qv_shell_fake)
endif()
