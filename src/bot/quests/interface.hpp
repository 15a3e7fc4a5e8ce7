#pragma once
/// The quest protocol: the quest core's numberings, active quest records, completed quests'
/// results, and the quest kind with its two families of operations (training, profession).
///
/// Quest kinds are rows of one catalogue (bot/quests/catalogue.hpp), never made elsewhere;
/// the realm quest cores that run their chain operations are in bot/quests/v3.hpp.

#include "bot/quests/quest_enums.hpp"
#include "bot/quests/quest_info.hpp"
#include "bot/quests/quest_kind.hpp"
#include "bot/quests/quest_result.hpp"
