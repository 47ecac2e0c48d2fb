# Plug-in loading: the embedded resources of the deliverables and of a small test plug-in,
# and the loader's refusals of broken libraries.

# The test plug-in lives apart from the deliverables, so that the host's default folder
# lists only those. Other components' tests use it too.
set(QV_TEST_PLUGIN_DIR ${CMAKE_BINARY_DIR}/testplugins)
qv_add_plugin(QV27_TestPlugin NO_SHELL
    SOURCES testplugin/test_plugin.cpp
    RC testplugin/QV27_TestPlugin.rc
    OUTPUT_DIR ${QV_TEST_PLUGIN_DIR})

# Libraries the loader must refuse.
set(QV_BROKEN_PLUGIN_DIR ${CMAKE_BINARY_DIR}/testplugins-broken)
qv_add_plugin(qv_broken_entry NO_SHELL
    SOURCES testplugin/minimal_main.cpp
    RC testplugin/broken_entry.rc
    OUTPUT_DIR ${QV_BROKEN_PLUGIN_DIR})
qv_add_plugin(qv_no_pipl NO_SHELL
    SOURCES testplugin/minimal_main.cpp
    RC testplugin/no_pipl.rc
    OUTPUT_DIR ${QV_BROKEN_PLUGIN_DIR})
qv_add_plugin(qv_no_resources NO_SHELL NO_RESOURCES
    SOURCES testplugin/minimal_main.cpp
    OUTPUT_DIR ${QV_BROKEN_PLUGIN_DIR})

# Resource forms beyond those of the plug-in scripts.
set(formats_res ${CMAKE_CURRENT_BINARY_DIR}/plugins_formats.res)
qv_compile_resources(${formats_res} data/plugins/formats.rc)
add_custom_target(qv_plugins_test_formats DEPENDS ${formats_res})

# The deliverables' test knows which of them the build makes (QV_DELIVERABLES): each of
# those must be there, and the others' scripts are checked alone.
list(JOIN QV_DELIVERABLES "," built_deliverables)
qv_add_test(plugins_test SOURCES plugins_test.cpp LIBS qv_plugins)
target_compile_definitions(plugins_test PRIVATE
    QV_TEST_PLUGIN_DIR="${QV_TEST_PLUGIN_DIR}"
    QV_BROKEN_PLUGIN_DIR="${QV_BROKEN_PLUGIN_DIR}"
    QV_COMPILED_RESOURCE_DIR="${CMAKE_BINARY_DIR}/resources"
    QV_FORMATS_RES="${formats_res}"
    QV_BUILT_DELIVERABLES="${built_deliverables}")
add_dependencies(plugins_test
    QV27_TestPlugin qv_broken_entry qv_no_pipl qv_no_resources qv_plugins_test_formats
    qv_resources ${QV_DELIVERABLES})
