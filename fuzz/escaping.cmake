orv_add_fuzz(escaping ${CMAKE_CURRENT_SOURCE_DIR}/escaping.cpp orv_common)
