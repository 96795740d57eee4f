orv_add_fuzz(line_splitter ${CMAKE_CURRENT_SOURCE_DIR}/line_splitter.cpp plat_net)
