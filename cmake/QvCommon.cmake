# What every target of the project shares.
#
# qv_set_warnings(<target>)
#   Compiles the target's C and C++ sources with -Wall -Wextra. With the option
#   QV_WARNINGS_AS_ERRORS (OFF by default, ON in scripts/build.sh) a warning stops the build;
#   a plain configuration only reports warnings, so that another compiler's new diagnostics
#   do not stop a packager's build.
#
# qv_check_sources(<caller> <file>...)
#   Stops the configuration with a message naming <caller> and the file when a listed file
#   does not exist. Relative names are taken from the calling folder. Generator expressions
#   are left to the generator.
include_guard(GLOBAL)

function(qv_set_warnings target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra>)
    set_target_properties(${target} PROPERTIES
        COMPILE_WARNING_AS_ERROR "${QV_WARNINGS_AS_ERRORS}")
endfunction()

function(qv_check_sources caller)
    foreach(file IN LISTS ARGN)
        if(file MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                   NORMALIZE OUTPUT_VARIABLE path)
        if(NOT EXISTS ${path})
            message(FATAL_ERROR "${caller}: ${path} not found")
        endif()
    endforeach()
endfunction()
