# The filters as Inkscape extensions (integrations/inkscape/) and batches on GNU parallel:
# one Python program (tests/inkscape/inkscape_test.py) on Debian's python3, which has the
# modules Inkscape's inkex needs. Inkscape, xvfb-run and parallel come from
# scripts/install-deps.sh.
set(QV_INKSCAPE_TEST ${CMAKE_CURRENT_SOURCE_DIR}/inkscape/inkscape_test.py)
qv_check_sources(inkscape_extensions ${QV_INKSCAPE_TEST}
    ${PROJECT_SOURCE_DIR}/integrations/inkscape/generate.py
    ${PROJECT_SOURCE_DIR}/integrations/inkscape/qv27_filter.py
    ${PROJECT_SOURCE_DIR}/scripts/install-inkscape-extension.sh
    ${CMAKE_CURRENT_SOURCE_DIR}/data/inkscape/saved-by-inkscape.svg)
find_program(QV_INKSCAPE inkscape)
find_program(QV_XVFB_RUN xvfb-run)
find_program(QV_PARALLEL parallel)
if(QV_INKSCAPE AND QV_XVFB_RUN AND QV_PARALLEL AND EXISTS /usr/bin/python3)
    add_test(NAME inkscape_extensions COMMAND /usr/bin/python3 ${QV_INKSCAPE_TEST})
else()
    add_test(NAME inkscape_extensions
        COMMAND ${CMAKE_COMMAND} -E echo
                "inkscape, xvfb-run or parallel not found: run scripts/install-deps.sh")
    set_tests_properties(inkscape_extensions PROPERTIES WILL_FAIL TRUE)
endif()
set_tests_properties(inkscape_extensions PROPERTIES
    ENVIRONMENT "QVHOST=$<TARGET_FILE:qvhost>;QV_SOURCE=${PROJECT_SOURCE_DIR}"
    TIMEOUT 600)
