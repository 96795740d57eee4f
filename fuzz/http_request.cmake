orv_add_fuzz(http_request ${CMAKE_CURRENT_SOURCE_DIR}/http_request.cpp orv_server)
