orv_add_fuzz(cost_lines ${CMAKE_CURRENT_SOURCE_DIR}/cost_lines.cpp orv_common)
