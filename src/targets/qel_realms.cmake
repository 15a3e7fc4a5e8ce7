# Sources of the qel_realms layer, one per line, relative to src/.
set(QEL_REALMS_SOURCES
  qel_realms/contract_data.cpp
  qel_realms/interfaces/garden_pools.cpp
)
pelk_layer(qel_realms ALIAS qel::realms SOURCES ${QEL_REALMS_SOURCES} LINKS qel::game qel::common qel::eth qel::support)
