# Sources of the qel_game layer, one per line, relative to src/.
set(QEL_GAME_SOURCES
  qel_ambrel/equipment.cpp
  qel_ambrel/equipment_statistics.cpp
  qel_ambrel/game_data.cpp
  qel_ambrel/game_formulas.cpp
  qel_ambrel/game_info/data_files.cpp
  qel_ambrel/game_info/egg_data.cpp
  qel_ambrel/game_info/equipment_info.cpp
  qel_ambrel/game_info/graveyard.cpp
  qel_ambrel/game_info/hero_names.cpp
  qel_ambrel/game_names.cpp
  qel_ambrel/game_types.cpp
  qel_ambrel/pet_info.cpp
  qel_ambrel/templatetags/qel_ambrel_extras.cpp
  qel_heroes/combat.cpp
  qel_heroes/combat_gear.cpp
  qel_heroes/heroes.cpp
  qel_market/recipes.cpp
)
pelk_layer(qel_game ALIAS qel::game SOURCES ${QEL_GAME_SOURCES} LINKS qel::common qel::eth qel::support)
