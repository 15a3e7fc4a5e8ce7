#pragma once
/// Hero alert cards: the alert record the service sends, the hero details added to it, and the
/// cards made of it for a Discord direct message and for an e-mail.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/chain/chain.hpp"
#include "common/services/webhook_sender.hpp"
#include "discord/cards/discord_embed.hpp"
#include "realms/graphql/hero_record.hpp"
#include "realms/graphql/query_text.hpp"

namespace qel::discord {

/// The webhook senders and the hero alert cards as one class of class-level operations; never
/// instantiated.
class DiscordInterface : public qel::DiscordInterface {
 public:
  DiscordInterface() = delete;

  /// Reads one hero: the hero, or none and the reason (the registry's get_hero_data).
  using HeroReader =
      std::function<std::pair<std::optional<HeroRecord>, std::string>(const gql::QueryId&)>;

  /// The hero's page: SITE_URL of the environment (read at each call, used as it is, so it
  /// ends in "/"), "heroes/<id>/" and, for a non-zero hero to match, "<match id>/". Ids that
  /// are not whole numbers are a ValueError; an unset SITE_URL is a SettingError.
  [[nodiscard]] static std::string build_hero_url(
      const gql::QueryId& hero_id, const std::optional<gql::QueryId>& hero_to_match = std::nullopt);

  /// "<label>: #<id>", a line break and "<price> <token> ($<usd>)"; non-empty details follow
  /// after a blank.
  [[nodiscard]] static std::string build_hero_embed_title(
      std::string_view alert_label, std::string_view hero_id, std::string_view token_price,
      std::string_view token_name, std::string_view usd_price, std::string_view details = {});

  /// The alert record of a hero offer: alert type "HERO", label, hero id, the realm's
  /// currency name, both prices rounded to cents as short decimal texts ("12.5", "3.0") and
  /// the hero to match (null for none).
  [[nodiscard]] static nlohmann::ordered_json build_hero_embed_data(
      std::string_view alert_label, std::uint64_t hero_id, Chain chain, double token_price,
      double usd_price, std::optional<std::uint64_t> hero_to_match);

  /// Adds the hero's details to the record in place: rarity, generation, level, summons, the
  /// stat block, element, the trait lists, profession skills, crafting and abilities. The hero
  /// map carries the game API's keys and the decoded stat genes; a key it lacks, or an
  /// ability or trait that names nothing, is a ValueError naming it.
  static void update_hero_embed_data(nlohmann::ordered_json& record,
                                     const nlohmann::ordered_json& hero);

  /// The plain-text card of an e-mail, built from a copy of the record with the hero's
  /// details; the caller's record is left as it was. A rarity the game does not know is a
  /// ValueError.
  [[nodiscard]] static std::string build_hero_embed_email(const nlohmann::ordered_json& record,
                                                          const nlohmann::ordered_json& hero);

  /// Pets have no alert record: always none.
  [[nodiscard]] static std::optional<nlohmann::ordered_json> build_pet_embed_data();

  /// The Discord card of an alert record, with the hero read through the realm registry.
  /// None when the record is null or not an object, is no hero alert, or names a hero the
  /// game API does not have. A hero alert without the keys the title and the hero read need,
  /// or a hero map without the keys the details need, is a KeyError or ValueError naming the
  /// key (the caller reports it).
  [[nodiscard]] static std::optional<Embed> build_hero_card(const nlohmann::json& embed_data);
  /// As above, reading the hero through `read_hero`.
  [[nodiscard]] static std::optional<Embed> build_hero_card(const nlohmann::json& embed_data,
                                                            const HeroReader& read_hero);
};

}  // namespace qel::discord
