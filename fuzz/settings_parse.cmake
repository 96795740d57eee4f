orv_add_fuzz(settings_parse ${CMAKE_CURRENT_SOURCE_DIR}/settings_parse.cpp plat_sys)
