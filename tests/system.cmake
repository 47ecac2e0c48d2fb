# The host's operating-system helpers that stand alone: work split over the cores, the
# heap's room for large drawings.
qv_add_test(system_test SOURCES system_test.cpp LIBS qv_system)
