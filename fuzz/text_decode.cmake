orv_add_fuzz(text_decode ${CMAKE_CURRENT_SOURCE_DIR}/text_decode.cpp plat_gfx)
