# The anchor-point engine against a scripted host and, when the host's libraries are in the
# build, on the host's own services and document. With the shell library in the build the
# engine runs on the shell's own selection list and run steps; without it the test brings
# a stand-in for them.
set(_angulon_engine_sources
    ${CMAKE_CURRENT_SOURCE_DIR}/angulon_engine_test.cpp
    ${PROJECT_SOURCE_DIR}/angulon/engine.cpp)
if(TARGET qv_shell)
    qv_add_test(angulon_engine_test SOURCES ${_angulon_engine_sources} LIBS qv_shell qv_api)
else()
    qv_add_test(angulon_engine_test SOURCES ${_angulon_engine_sources} LIBS qv_api)
    target_compile_definitions(angulon_engine_test PRIVATE QV_ENGINE_TEST_SHELL_STANDIN=1)
endif()
target_include_directories(angulon_engine_test PRIVATE ${PROJECT_SOURCE_DIR}/angulon)
if(TARGET qv_services AND TARGET qv_document AND TARGET qv_svg)
    target_link_libraries(angulon_engine_test PRIVATE qv_services qv_document qv_svg)
    target_include_directories(angulon_engine_test PRIVATE ${PROJECT_SOURCE_DIR}/host/svg)
    target_compile_definitions(angulon_engine_test PRIVATE QV_ENGINE_TEST_REAL_HOST=1)
endif()
