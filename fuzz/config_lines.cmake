orv_add_fuzz(config_lines ${CMAKE_CURRENT_SOURCE_DIR}/config_lines.cpp orv_common)
