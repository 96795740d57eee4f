orv_add_fuzz(png_decode ${CMAKE_CURRENT_SOURCE_DIR}/png_decode.cpp MAX_LEN 65536 plat_gfx)
