orv_add_fuzz(deck_file ${CMAKE_CURRENT_SOURCE_DIR}/deck_file.cpp orv_common)
