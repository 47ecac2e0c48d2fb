# Plug-in loading: the embedded resources of the deliverables and of a small test plug-in,
# and the loader's refusals of broken libraries.
include(QvPlugin)

set(testplugin_dir ${CMAKE_CURRENT_SOURCE_DIR}/testplugin)

# The test plug-in lives apart from the deliverables, so that the host's default folder
# lists only those. Other components' tests use it too.
set(QV_TEST_PLUGIN_DIR ${CMAKE_BINARY_DIR}/testplugins)
qv_add_plugin(QV27_TestPlugin NO_SHELL
    SOURCES ${testplugin_dir}/test_plugin.cpp
    RC ${testplugin_dir}/QV27_TestPlugin.rc
    OUTPUT_DIR ${QV_TEST_PLUGIN_DIR})

# Libraries the loader must refuse.
set(broken_dir ${CMAKE_BINARY_DIR}/testplugins-broken)
qv_add_plugin(qv_broken_entry NO_SHELL
    SOURCES ${testplugin_dir}/minimal_main.cpp
    RC ${testplugin_dir}/broken_entry.rc
    OUTPUT_DIR ${broken_dir})
qv_add_plugin(qv_no_pipl NO_SHELL
    SOURCES ${testplugin_dir}/minimal_main.cpp
    RC ${testplugin_dir}/no_pipl.rc
    OUTPUT_DIR ${broken_dir})
add_library(qv_no_resources MODULE ${testplugin_dir}/minimal_main.cpp)
set_target_properties(qv_no_resources PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${broken_dir})
target_link_libraries(qv_no_resources PRIVATE qv_api)
qv_set_warnings(qv_no_resources)

# Resource forms beyond those of the plug-in scripts.
set(formats_res ${CMAKE_CURRENT_BINARY_DIR}/plugins_formats.res)
qv_compile_resources(${formats_res} ${CMAKE_CURRENT_SOURCE_DIR}/data/plugins/formats.rc)
add_custom_target(qv_plugins_test_formats DEPENDS ${formats_res})

qv_add_test(plugins_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/plugins_test.cpp LIBS qv_plugins)
target_compile_definitions(plugins_test PRIVATE
    QV_TEST_PLUGIN_DIR="${QV_TEST_PLUGIN_DIR}"
    QV_BROKEN_PLUGIN_DIR="${broken_dir}"
    QV_COMPILED_RESOURCE_DIR="${CMAKE_BINARY_DIR}/resources"
    QV_FORMATS_RES="${formats_res}")
add_dependencies(plugins_test
    QV27_TestPlugin qv_broken_entry qv_no_pipl qv_no_resources qv_plugins_test_formats)
if(TARGET qv_resources)
    add_dependencies(plugins_test qv_resources)
endif()
# Deliverables defined by now are rebuilt before the test reads them.
foreach(name QV27_Puffora QV27_Wedgery QV27_Fissura QV27_Angulon)
    if(TARGET ${name})
        add_dependencies(plugins_test ${name})
    endif()
endforeach()
