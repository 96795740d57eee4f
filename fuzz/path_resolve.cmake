orv_add_fuzz(path_resolve ${CMAKE_CURRENT_SOURCE_DIR}/path_resolve.cpp plat_sys)
