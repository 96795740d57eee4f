orv_add_fuzz(collection_lines ${CMAKE_CURRENT_SOURCE_DIR}/collection_lines.cpp orv_server)
