# Sources of the qel_discord layer, one per line, relative to src/.
set(QEL_DISCORD_SOURCES
)
pelk_layer(qel_discord ALIAS qel::discord SOURCES ${QEL_DISCORD_SOURCES} LINKS qel::realms qel::game qel::common qel::eth qel::support)
