find_package(pugixml REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_TEST_CAIRO REQUIRED IMPORTED_TARGET cairo)

qv_add_test(svg_test SOURCES svg_test.cpp
            LIBS qv_svg qv_warp pugixml::pugixml PkgConfig::QV_TEST_CAIRO)
target_compile_definitions(svg_test PRIVATE QV_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")

qv_add_test(markup_test SOURCES markup_test.cpp LIBS qv_svg pugixml::pugixml)
