# Sources of the qel_game layer, one per line, relative to src/.
set(QEL_GAME_SOURCES
  qel_ambrel/game_data.cpp
  qel_ambrel/game_formulas.cpp
  qel_ambrel/game_growth.cpp
  qel_ambrel/game_info/data_files.cpp
  qel_ambrel/game_info/egg_data.cpp
  qel_ambrel/game_info/graveyard.cpp
  qel_ambrel/game_info/hero_names.cpp
  qel_ambrel/game_names.cpp
  qel_ambrel/game_summoning.cpp
  qel_ambrel/game_types.cpp
  qel_ambrel/hero_summary.cpp
  qel_ambrel/pet_info.cpp
  qel_ambrel/templatetags/color_filters.cpp
  qel_ambrel/templatetags/number_filters.cpp
  qel_ambrel/templatetags/qel_ambrel_extras.cpp
  qel_ambrel/templatetags/template_values.cpp
  qel_ambrel/templatetags/value_filters.cpp
  qel_heroes/heroes.cpp
  qel_heroes/stat_growth.cpp
  qel_heroes/summoning_tables.cpp
  qel_market/recipes.cpp
)
pelk_layer(qel_game ALIAS qel::game SOURCES ${QEL_GAME_SOURCES} LINKS qel::common qel::eth qel::support)
