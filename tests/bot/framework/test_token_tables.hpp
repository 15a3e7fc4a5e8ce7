#pragma once
/// The token tables of the bot tests' data packs. The realm registry reads its token tables
/// once per process, so every test of the program that makes it gives it the same tables,
/// whichever test runs first. Every member of a realm's table is given, the ones without a
/// contract here as "": a wallet's whole inventory can then be read.

#include <nlohmann/json.hpp>

#include <map>
#include <span>
#include <stdexcept>
#include <string>

#include "realms/cv.hpp"
#include "realms/sd.hpp"

namespace test {

inline const std::string kCvGold = "0xC100000000000000000000000000000000000001";
inline const std::string kCvShimmerskin = "0xC100000000000000000000000000000000000002";
inline const std::string kCvBlueEgg = "0xC100000000000000000000000000000000000003";
inline const std::string kCvWJewel = "0xC100000000000000000000000000000000000004";
inline const std::string kCvCrystal = "0xC100000000000000000000000000000000000005";
inline const std::string kSdGold = "0x5D00000000000000000000000000000000000001";
inline const std::string kSdJade = "0x5D00000000000000000000000000000000000002";
inline const std::string kSdWKlay = "0x5D00000000000000000000000000000000000003";
inline const std::string kSdBloater = "0x5D00000000000000000000000000000000000004";
inline const std::string kSdJewel = "0x5D00000000000000000000000000000000000005";
inline const std::string kSdRegularPetTreat = "0x5D00000000000000000000000000000000000006";
// The tokens that hero care spends, where the care tests place token contracts.
inline const std::string kCvStaminaVial = "0xC100000000000000000000000000000000000006";
inline const std::string kCvRegularPetTreat = "0xC100000000000000000000000000000000000007";
inline const std::string kCvGaiasTears = "0xC100000000000000000000000000000000000008";
inline const std::string kCvShvasRune = "0xC100000000000000000000000000000000000009";
inline const std::string kCvMokshaRune = "0xC10000000000000000000000000000000000000A";

/// A realm's "tokens" section: every member, at its placed address or "". A placed name that
/// is no member is a mistake of the table, not a token to leave out.
inline nlohmann::ordered_json token_table(std::span<const qel::Token> members,
                                          const std::map<std::string, std::string>& placed) {
  nlohmann::ordered_json tokens = nlohmann::ordered_json::object();
  for (const qel::Token member : members) tokens[std::string(member.name())] = "";
  for (const auto& [name, address] : placed) {
    if (!tokens.contains(name)) throw std::logic_error(name + " is no member of the realm");
    tokens[name] = address;
  }
  return tokens;
}

/// Crystalvale's "tokens" section.
inline nlohmann::ordered_json cv_token_table() {
  return token_table(qel::CvTokenContract::members(), {{"Gold", kCvGold},
                                                       {"Shimmerskin", kCvShimmerskin},
                                                       {"BluePetEgg", kCvBlueEgg},
                                                       {"WJewel", kCvWJewel},
                                                       {"Crystal", kCvCrystal},
                                                       {"StaminaVial", kCvStaminaVial},
                                                       {"RegularPetTreat", kCvRegularPetTreat},
                                                       {"GaiasTears", kCvGaiasTears},
                                                       {"ShvasRune", kCvShvasRune},
                                                       {"MokshaRune", kCvMokshaRune}});
}

/// Serendale's "tokens" section.
inline nlohmann::ordered_json sd_token_table() {
  return token_table(qel::SdTokenContract::members(), {{"Gold", kSdGold},
                                                       {"Jade", kSdJade},
                                                       {"WKlay", kSdWKlay},
                                                       {"Bloater", kSdBloater},
                                                       {"Jewel", kSdJewel},
                                                       {"RegularPetTreat", kSdRegularPetTreat}});
}

}  // namespace test
