orv_add_fuzz(order_lines ${CMAKE_CURRENT_SOURCE_DIR}/order_lines.cpp game_duel)
