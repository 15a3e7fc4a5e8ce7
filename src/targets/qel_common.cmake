# Sources of the qel_common layer, one per line, relative to src/.
set(QEL_COMMON_SOURCES
  qel_market/tokens.cpp
  qel_market/token_utility.cpp
  qel_realms/interfaces/blockchain.cpp
  qel_realms/interfaces/chain.cpp
  qel_realms/interfaces/event_reader.cpp
  qel_realms/interfaces/event_watcher.cpp
  qel_realms/interfaces/gas_units.cpp
  qel_realms/interfaces/multicall.cpp
  qel_realms/interfaces/node_ring.cpp
  qel_realms/interfaces/pacing.cpp
  qel_ambrel/file_io.cpp
  qel_ambrel/qel_discord/discord_interface.cpp
  qel_ambrel/server_session.cpp
  qel_ambrel/utilities/thread_pool.cpp
  qel_ambrel/utils.cpp
)
pelk_layer(qel_common ALIAS qel::common SOURCES ${QEL_COMMON_SOURCES} LINKS qel::eth qel::support)
