orv_add_fuzz(lobby_lines ${CMAKE_CURRENT_SOURCE_DIR}/lobby_lines.cpp game_lobby)
