orv_add_fuzz(wave_parse ${CMAKE_CURRENT_SOURCE_DIR}/wave_parse.cpp plat_sys)
