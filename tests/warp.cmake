qv_add_test(warp_test SOURCES warp_test.cpp LIBS qv_warp)
