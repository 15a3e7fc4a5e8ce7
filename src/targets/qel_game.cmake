# Sources of the qel_game layer, one per line, relative to src/.
set(QEL_GAME_SOURCES
  qel_ambrel/game_types.cpp
  qel_ambrel/templatetags/qel_ambrel_extras.cpp
)
pelk_layer(qel_game ALIAS qel::game SOURCES ${QEL_GAME_SOURCES} LINKS qel::common qel::eth qel::support)
