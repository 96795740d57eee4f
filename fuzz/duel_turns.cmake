# Turns of a duel played from both seats, with the card harness of the card tests.
orv_add_fuzz(duel_turns ${CMAKE_CURRENT_SOURCE_DIR}/duel_turns.cpp MAX_LEN 512 game_duel game_cards game_rules)
if(TARGET fuzz_duel_turns)
  target_sources(fuzz_duel_turns PRIVATE
                 ${PROJECT_SOURCE_DIR}/tests/game/cards/harness/card_harness.cpp)
  target_include_directories(fuzz_duel_turns PRIVATE
                             ${PROJECT_SOURCE_DIR}/tests/game/cards/harness)
endif()
