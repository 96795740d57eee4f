orv_add_fuzz(web_query ${CMAKE_CURRENT_SOURCE_DIR}/web_query.cpp orv_server)
