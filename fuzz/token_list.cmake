orv_add_fuzz(token_list ${CMAKE_CURRENT_SOURCE_DIR}/token_list.cpp orv_common)
