# Sources of the qel_realms layer, one per line, relative to src/.
set(QEL_REALMS_SOURCES
)
pelk_layer(qel_realms ALIAS qel::realms SOURCES ${QEL_REALMS_SOURCES} LINKS qel::game qel::common qel::eth qel::support)
