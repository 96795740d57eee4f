orv_add_fuzz(bitmap_load ${CMAKE_CURRENT_SOURCE_DIR}/bitmap_load.cpp orv_common)
