# Sources of the qel_bot layer, one per line, relative to src/.
set(QEL_BOT_SOURCES
)
pelk_layer(qel_bot ALIAS qel::bot SOURCES ${QEL_BOT_SOURCES} LINKS qel::market qel::realms qel::game qel::common qel::eth qel::support)
