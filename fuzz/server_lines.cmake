orv_add_fuzz(server_lines ${CMAKE_CURRENT_SOURCE_DIR}/server_lines.cpp orv_common)
