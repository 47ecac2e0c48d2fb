# The host's page: the host behind it (GoogleTest), and the page in a real browser.
qv_add_test(web_test SOURCES web_test.cpp LIBS qv_web qv_svg)
add_dependencies(web_test ${QV_DELIVERABLES})

# The page in Debian's chromium, driven by Playwright (tests/web/, its packages installed by
# scripts/install-deps.sh). Screenshots of each dialog's pages and the measured preview
# latency land in build/web-tests/.
find_program(QV_NODE node)
if(QV_NODE)
    add_test(NAME web_page
        COMMAND ${QV_NODE} --test --test-concurrency=1
                filters.test.mjs latency.test.mjs security.test.mjs window.test.mjs status.test.mjs view.test.mjs
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/web)
else()
    add_test(NAME web_page
        COMMAND ${CMAKE_COMMAND} -E echo "node not found: run scripts/install-deps.sh")
    set_tests_properties(web_page PROPERTIES WILL_FAIL TRUE)
endif()
set_tests_properties(web_page PROPERTIES
    ENVIRONMENT "QVHOST=$<TARGET_FILE:qvhost>;QV_WEB_OUT=${CMAKE_BINARY_DIR}/web-tests"
    TIMEOUT 900
    RUN_SERIAL TRUE)
