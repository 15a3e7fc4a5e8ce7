# Sources of the qel_market layer, one per line, relative to src/.
set(QEL_MARKET_SOURCES
)
pelk_layer(qel_market ALIAS qel::market SOURCES ${QEL_MARKET_SOURCES} LINKS qel::realms qel::game qel::common qel::eth qel::support)
