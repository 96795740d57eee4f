orv_add_fuzz(jpeg_decode ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_decode.cpp MAX_LEN 65536 orv_common)
