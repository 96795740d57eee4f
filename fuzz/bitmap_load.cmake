orv_add_fuzz(bitmap_load ${CMAKE_CURRENT_SOURCE_DIR}/bitmap_load.cpp MAX_LEN 65536 orv_common)
