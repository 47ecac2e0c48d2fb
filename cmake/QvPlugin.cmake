# The plug-in side: the shell library, the filters and the plug-in libraries.
#
# The plug-in side is plain C++: every target made here compiles without exceptions and
# without run-time type information, with hidden symbols, and with the project's warnings.
# The same definitions serve the build for this machine and the 32-bit Windows build
# (cmake/toolchains/mingw-w64-i686.cmake).
#
# qv_add_plugin_library(<name> SOURCES <file>...)
#   A static library of plug-in code (the shell), with this folder as its public include
#   directory and the interface headers (qv_api).
#
# qv_add_filter(<folder> SOURCES <file>...)
#   One filter folder: the object library qv_<folder> of its sources, which the tests and
#   benchmarks link, and the deliverable QV27_<Folder> made of those objects, the shell and
#   the resource script resources/QV27_<Folder>.rc. The deliverable joins the list
#   QV_DELIVERABLES and the folder the list QV_FILTERS (global properties); the tests run
#   the generic check of the tables over every filter of QV_FILTERS.
#
# qv_add_plugin(<name> [SOURCES <file>...] [LIBS <target>...] (RC <script> | NO_RESOURCES)
#               [OUTPUT_DIR <dir>] [NO_SHELL] [DEPENDS <file>...])
#   A plug-in library <name> (no "lib" prefix) in ${QV_PLUGIN_DIR}, or in OUTPUT_DIR when
#   given, made of SOURCES and the objects of LIBS, linked with the shell (qv_shell) unless
#   NO_SHELL is given. Only PluginMain is exported, and every symbol must resolve when the
#   library is linked, so that a missing definition fails the build rather than the host's
#   load. Its resources:
#   - on Windows the script is compiled by the resource compiler into the DLL's .rsrc section;
#   - elsewhere the script is compiled into the Windows resource format (.res) by the GNU
#     resource compiler, and the .res bytes are embedded in the library's ".qv_resources"
#     section, where the host reads them from the library file.
#   DEPENDS names further files the script includes (resources/resource_styles.h is known).
#   NO_RESOURCES makes a library without resources, for the loader's tests.
#
# qv_compile_resources(<out.res> <script> [DEPENDS <file>...])
#   Compiles a script alone, for code that reads the compiled resources without a library.
include_guard(GLOBAL)
include(QvCommon)

set(QV_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources)
cmake_path(NORMAL_PATH QV_RESOURCE_DIR)
set(QV_PLUGIN_MAP ${CMAKE_CURRENT_LIST_DIR}/plugin.map)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(QV_PLUGIN_WINDOWS ON)
else()
    set(QV_PLUGIN_WINDOWS OFF)
endif()

find_program(QV_WINDRES i686-w64-mingw32-windres)
if(NOT QV_WINDRES)
    message(FATAL_ERROR
        "i686-w64-mingw32-windres not found: the plug-ins' resource scripts need the GNU "
        "resource compiler. Install the Debian package binutils-mingw-w64-i686 "
        "(scripts/install-deps.sh does it), or set QV_WINDRES to its path.")
endif()

# Options of every plug-in side target.
function(_qv_plugin_side target)
    target_compile_options(${target} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    qv_set_warnings(${target})
endfunction()

function(qv_compile_resources out script)
    cmake_parse_arguments(R "" "" "DEPENDS" ${ARGN})
    qv_check_sources("qv_compile_resources(${out})" ${script} ${R_DEPENDS})
    get_filename_component(script_abs ${script} ABSOLUTE)
    get_filename_component(script_dir ${script_abs} DIRECTORY)
    # windres preprocesses the script with the C preprocessor; the build machine's C
    # compiler does that job, so that no Windows cross compiler is needed.
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${QV_WINDRES}
                --preprocessor=${CMAKE_C_COMPILER}
                --preprocessor-arg=-E --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
                -I ${script_dir} -I ${QV_RESOURCE_DIR}
                -i ${script_abs} -O res -o ${out}
        DEPENDS ${script_abs} ${QV_RESOURCE_DIR}/resource_styles.h ${R_DEPENDS}
        COMMENT "Compiling resources ${script}"
        VERBATIM)
endfunction()

function(qv_add_plugin_library name)
    cmake_parse_arguments(L "" "" "SOURCES" ${ARGN})
    if(NOT L_SOURCES OR L_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "qv_add_plugin_library(${name} SOURCES <file>...): "
                            "unexpected '${L_UNPARSED_ARGUMENTS}' or no sources")
    endif()
    qv_check_sources("qv_add_plugin_library(${name})" ${L_SOURCES})
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC qv_api)
    _qv_plugin_side(${name})
endfunction()

function(qv_add_filter folder)
    cmake_parse_arguments(F "" "" "SOURCES" ${ARGN})
    if(NOT F_SOURCES OR F_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "qv_add_filter(${folder} SOURCES <file>...): "
                            "unexpected '${F_UNPARSED_ARGUMENTS}' or no sources")
    endif()
    qv_check_sources("qv_add_filter(${folder})" ${F_SOURCES})
    string(SUBSTRING ${folder} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${folder} 1 -1 rest)
    set(deliverable QV27_${first}${rest})
    set(library qv_${folder})

    # The filter as object files: all of them are linked, so the shell always finds the
    # filter record it calls back.
    add_library(${library} OBJECT ${F_SOURCES})
    target_include_directories(${library} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
    target_link_libraries(${library} PUBLIC qv_shell)
    _qv_plugin_side(${library})

    qv_add_plugin(${deliverable} LIBS ${library} RC ${QV_RESOURCE_DIR}/${deliverable}.rc)
    set_property(GLOBAL APPEND PROPERTY QV_DELIVERABLES ${deliverable})
    set_property(GLOBAL APPEND PROPERTY QV_FILTERS ${folder})
endfunction()

function(qv_add_plugin name)
    cmake_parse_arguments(P "NO_SHELL;NO_RESOURCES" "RC;OUTPUT_DIR" "SOURCES;LIBS;DEPENDS" ${ARGN})
    if(P_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "qv_add_plugin(${name}): unexpected '${P_UNPARSED_ARGUMENTS}'")
    endif()
    if(NOT P_RC AND NOT P_NO_RESOURCES)
        message(FATAL_ERROR "qv_add_plugin(${name}): RC <script> or NO_RESOURCES is required")
    endif()
    if(P_RC AND P_NO_RESOURCES)
        message(FATAL_ERROR "qv_add_plugin(${name}): RC and NO_RESOURCES exclude each other")
    endif()
    if(NOT P_SOURCES AND NOT P_LIBS)
        message(FATAL_ERROR "qv_add_plugin(${name}): SOURCES or LIBS is required")
    endif()
    qv_check_sources("qv_add_plugin(${name})" ${P_SOURCES})
    if(NOT P_OUTPUT_DIR)
        set(P_OUTPUT_DIR ${QV_PLUGIN_DIR})
    endif()

    add_library(${name} MODULE ${P_SOURCES})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIR})
    target_link_libraries(${name} PRIVATE qv_api ${P_LIBS})
    if(NOT P_NO_SHELL)
        target_link_libraries(${name} PRIVATE qv_shell)
    endif()
    _qv_plugin_side(${name})

    if(P_RC)
        get_filename_component(script ${P_RC} ABSOLUTE)
        qv_check_sources("qv_add_plugin(${name})" ${script} ${P_DEPENDS})
    endif()
    # The entry point lives in the shell's static library, which nothing else in the
    # plug-in refers to: the linker is asked for it explicitly. C names of 32-bit Windows
    # carry a leading underscore.
    if(QV_PLUGIN_WINDOWS AND CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(entry _PluginMain)
    else()
        set(entry PluginMain)
    endif()
    target_link_options(${name} PRIVATE -Wl,--undefined=${entry} -Wl,--no-undefined)

    if(QV_PLUGIN_WINDOWS)
        # A DLL that needs no run-time DLLs beside it. PluginMain alone is exported: it is
        # the only function declared __declspec(dllexport) (shell/plugin.h), and the linker
        # exports nothing else once one function is; the windows_dll test checks it.
        target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++)
        if(P_RC)
            _qv_windows_resources(${name} ${script} "${P_DEPENDS}")
        endif()
    else()
        set_target_properties(${name} PROPERTIES SUFFIX ".so" LINK_DEPENDS ${QV_PLUGIN_MAP})
        target_link_options(${name} PRIVATE -Wl,--version-script=${QV_PLUGIN_MAP})
        if(P_RC)
            _qv_embed_resources(${name} ${script} "${P_DEPENDS}")
        endif()
    endif()
endfunction()

# Windows: the resource compiler (CMake's RC language) compiles the script into the DLL's
# .rsrc section.
function(_qv_windows_resources target script depends)
    get_filename_component(script_dir ${script} DIRECTORY)
    set(headers ${QV_RESOURCE_DIR}/resource_styles.h ${depends})
    target_sources(${target} PRIVATE ${script})
    set_source_files_properties(${script} TARGET_DIRECTORY ${target} PROPERTIES
        INCLUDE_DIRECTORIES "${script_dir};${QV_RESOURCE_DIR}"
        OBJECT_DEPENDS "${headers}")
endfunction()

# Elsewhere: the compiled .res bytes go into an allocated, read-only section of the library.
# The generated file names the .res once; OBJECT_DEPENDS rebuilds the object whenever the
# .res changes.
function(_qv_embed_resources target script depends)
    set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    set(res ${gen_dir}/${target}.res)
    qv_compile_resources(${res} ${script} DEPENDS ${depends})
    set(embed ${gen_dir}/${target}_resources.c)
    file(CONFIGURE OUTPUT ${embed} CONTENT
"/* Generated: embeds the compiled resources of ${target}. */
__asm__(\".pushsection .qv_resources,\\\"a\\\",@progbits\\n\"
        \".balign 4\\n\"
        \".incbin \\\"${res}\\\"\\n\"
        \".popsection\\n\");
")
    set_source_files_properties(${embed} TARGET_DIRECTORY ${target} PROPERTIES
        OBJECT_DEPENDS ${res})
    target_sources(${target} PRIVATE ${embed})
endfunction()
