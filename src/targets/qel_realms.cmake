# Sources of the qel_realms layer, one per line, relative to src/.
set(QEL_REALMS_SOURCES
  qel_realms/interfaces/qel_graphql.cpp
  qel_realms/interfaces/qel_gql/auctions.cpp
  qel_realms/interfaces/qel_gql/bazaar.cpp
  qel_realms/interfaces/qel_gql/hero_record.cpp
  qel_realms/interfaces/qel_gql/heroes.cpp
  qel_realms/interfaces/qel_gql/names.cpp
  qel_realms/interfaces/qel_gql/pet_record.cpp
  qel_realms/interfaces/qel_gql/pets.cpp
  qel_realms/interfaces/qel_gql/query_text.cpp
  qel_realms/interfaces/qel_gql/transport.cpp
  qel_realms/interfaces/qel_gql/values.cpp
  qel_realms/interfaces/quest.cpp
  qel_realms/contract_data.cpp
  qel_realms/interfaces/garden_pools.cpp
  qel_realms/interfaces/user.cpp
  qel_realms/inventory.cpp
  qel_realms/realm.cpp
  qel_realms/interfaces/hunts.cpp
  qel_realms/realm_hunts.cpp
  qel_realms/interfaces/duel_records.cpp
  qel_realms/interfaces/duels.cpp
  qel_realms/realm_duels.cpp
)
pelk_layer(qel_realms ALIAS qel::realms SOURCES ${QEL_REALMS_SOURCES} LINKS qel::game qel::common qel::eth qel::support)
