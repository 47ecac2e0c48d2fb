# Scenario files (host/scenario): the reader and the printed run on the deliverables.
qv_add_test(scenario_test SOURCES scenario_test.cpp LIBS qv_scenario qv_session qv_svg)
add_dependencies(scenario_test ${QV_DELIVERABLES})
