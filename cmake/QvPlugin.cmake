# qv_add_plugin(<name> SOURCES <file>... RC <script> [OUTPUT_DIR <dir>] [NO_SHELL]
#               [DEPENDS <file>...])
#
# Builds the plug-in library <name>.so (no "lib" prefix) in ${QV_PLUGIN_DIR}, or in
# OUTPUT_DIR when given. The resource script is compiled into the Windows resource format
# (.res) by the GNU resource compiler, and the .res bytes are embedded in the library's
# ".qv_resources" section, where the host reads them from the library file. The library
# exports PluginMain alone and links the plug-in shell (qv_shell) unless NO_SHELL is given.
# DEPENDS names further files the script includes (resources/resource_styles.h is known).
#
# qv_compile_resources(<out.res> <script> [DEPENDS <file>...]) compiles a script alone, for
# code that reads the compiled resources without a library.
include_guard(GLOBAL)

find_program(QV_WINDRES i686-w64-mingw32-windres)
if(NOT QV_WINDRES)
    message(FATAL_ERROR
        "i686-w64-mingw32-windres not found: the plug-ins' resource scripts need the GNU "
        "resource compiler. Install the Debian package binutils-mingw-w64-i686 "
        "(scripts/install-deps.sh does it), or set QV_WINDRES to its path.")
endif()

function(qv_compile_resources out script)
    cmake_parse_arguments(R "" "" "DEPENDS" ${ARGN})
    get_filename_component(script_abs ${script} ABSOLUTE)
    get_filename_component(script_dir ${script_abs} DIRECTORY)
    # Functions run in their caller's scope: paths come from this file's folder.
    set(resource_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../resources)
    cmake_path(NORMAL_PATH resource_dir)
    set(shared_headers ${resource_dir}/resource_styles.h)
    # windres preprocesses the script with the C preprocessor; the build machine's C
    # compiler does that job, so that no Windows cross compiler is needed.
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${QV_WINDRES}
                --preprocessor=${CMAKE_C_COMPILER}
                --preprocessor-arg=-E --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
                -I ${script_dir} -I ${resource_dir}
                -i ${script_abs} -O res -o ${out}
        DEPENDS ${script_abs} ${shared_headers} ${R_DEPENDS}
        COMMENT "Compiling resources ${script}"
        VERBATIM)
endfunction()

function(qv_add_plugin name)
    cmake_parse_arguments(P "NO_SHELL" "RC;OUTPUT_DIR" "SOURCES;DEPENDS" ${ARGN})
    if(NOT P_RC)
        message(FATAL_ERROR "qv_add_plugin(${name}): RC <script> is required")
    endif()
    if(NOT P_SOURCES)
        message(FATAL_ERROR "qv_add_plugin(${name}): SOURCES is required")
    endif()
    if(NOT P_OUTPUT_DIR)
        set(P_OUTPUT_DIR ${QV_PLUGIN_DIR})
    endif()

    set(plugin_map ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plugin.map)
    set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources)
    set(res ${gen_dir}/${name}.res)
    qv_compile_resources(${res} ${P_RC} DEPENDS ${P_DEPENDS})

    # The .res bytes go into an allocated, read-only section of the library. The file
    # names the .res once; OBJECT_DEPENDS rebuilds the object whenever the .res changes.
    set(embed ${gen_dir}/${name}_resources.c)
    file(CONFIGURE OUTPUT ${embed} CONTENT
"/* Generated: embeds the compiled resources of ${name}. */
__asm__(\".pushsection .qv_resources,\\\"a\\\",@progbits\\n\"
        \".balign 4\\n\"
        \".incbin \\\"${res}\\\"\\n\"
        \".popsection\\n\");
")
    set_source_files_properties(${embed} PROPERTIES OBJECT_DEPENDS ${res})

    add_library(${name} MODULE ${P_SOURCES} ${embed})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ".so"
        OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIR}
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${plugin_map})
    if(TARGET qv_api)
        target_link_libraries(${name} PRIVATE qv_api)
    endif()
    if(NOT P_NO_SHELL AND TARGET qv_shell)
        target_link_libraries(${name} PRIVATE qv_shell)
    endif()
    # The entry point may live in the shell's static library, which nothing else in the
    # plug-in refers to: ask the linker for it explicitly. Only PluginMain is exported.
    # Every symbol must resolve at link time, so that a missing definition fails the build
    # rather than the host's load.
    target_link_options(${name} PRIVATE
        -Wl,--undefined=PluginMain
        -Wl,--no-undefined
        -Wl,--version-script=${plugin_map})
    qv_set_warnings(${name})
endfunction()
