orv_add_fuzz(screen_bitmap ${CMAKE_CURRENT_SOURCE_DIR}/screen_bitmap.cpp game_shell)
