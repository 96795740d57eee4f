orv_add_fuzz(collection_archive ${CMAKE_CURRENT_SOURCE_DIR}/collection_archive.cpp orv_common)
