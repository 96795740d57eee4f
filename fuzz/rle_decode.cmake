orv_add_fuzz(rle_decode ${CMAKE_CURRENT_SOURCE_DIR}/rle_decode.cpp MAX_LEN 65536 orv_common)
