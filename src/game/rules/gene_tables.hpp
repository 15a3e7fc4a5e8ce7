/*
 * Pairs hero gene values with the text shown for them, and for colours also with a hex code. Rows
 * have to be found by their gene field, not by position, because the gene values have gaps: gene
 * 16 of the back appendages is at index 12. Within a table the genes are unique and ascending. The
 * header holds constants and no look-up function, so code that uses it decides what a gene without
 * a row means.
 */
#pragma once
/// Label tables of the hero genes: appendages, hairstyles, colours, abilities, elements.

#include <array>
#include <string_view>

namespace qel::gene_tables {

// The view points at a string literal, which lasts as long as the program; a row built from a
// temporary string would dangle.
struct Label {
  int gene;
  std::string_view label;
};

// Rows are filled by position, and hex and label have the same type, so swapping the two still
// compiles.
struct Color {
  int gene;
  // Text keeps leading zeros: gene 3 of hair_color is "068483", which a number would print as
  // 68483 without padding.
  std::string_view hex;  // six hexadecimal digits, no "#"
  std::string_view label;
};

// The code in parentheses follows from the gene: B is gene + 1, A is gene - 15, E is gene - 23, X
// is gene - 27, so 18 is A3 and 25 is E2. The array length is deduced, so adding a row changes the
// type.
inline constexpr std::array back_appendages{
    Label{0, "(B1) None"},
    Label{1, "(B2) Monkey Tail"},
    Label{2, "(B3) Cat Tail"},
    Label{3, "(B4) Imp Tail"},
    Label{4, "(B5) Minotaur Tail"},
    Label{5, "(B6) Daisho"},
    Label{6, "(B7) Kitsune Tail"},
    Label{7, "(B8) Zweihander"},
    Label{8, "(B9) Skeletal Wings"},
    Label{9, "(B10) Skeletal Tail"},
    Label{10, "(B11) Afflicted Spikes"},
    Label{11, "(B12) Traveler's Pack"},
    Label{16, "(A1) Gryphon Wings"},
    Label{17, "(A2) Draconic Wings"},
    Label{18, "(A3) Butterfly Wings"},
    Label{19, "(A4) Phoenix Wings"},
    Label{20, "(A5) Fallen Angel"},
    Label{21, "(A6) Crystal Wings"},
    Label{24, "(E1) Aura of the Inner Grove"},
    Label{25, "(E2) Ancient Orbs"},
    Label{26, "(E3) Arachnid Legs"},
    Label{28, "(X1) Cecaelia Tentacles"},
};

// Same gene values as back_appendages with other meanings: 8 is Draconic Horns here and Skeletal
// Wings there. Gene 0 is a real row, unlike 12, which has none.
inline constexpr std::array head_appendages{
    Label{0, "(B1) None"},
    Label{1, "(B2) Kitsune Ears"},
    Label{2, "(B3) Satyr Horns"},
    Label{3, "(B4) Ram Horns"},
    Label{4, "(B5) Imp Horns"},
    Label{5, "(B6) Cat Ears"},
    Label{6, "(B7) Minotaur Horns"},
    Label{7, "(B8) Faun Horns"},
    Label{8, "(B9) Draconic Horns"},
    Label{9, "(B10) Fae Circlet"},
    Label{10, "(B11) Ragfly Antennae"},
    Label{11, "(B12) Royal Crown"},
    Label{16, "(A1) Jagged Horns"},
    Label{17, "(A2) Spindle Horns"},
    Label{18, "(A3) Bear Ears"},
    Label{19, "(A4) Antennae"},
    Label{20, "(A5) Fallen Angel Coronet"},
    Label{21, "(A6) Power Horn"},
    Label{24, "(E1) Wood Elf Ears"},
    Label{25, "(E2) Snow Elf Ears"},
    Label{26, "(E3) Cranial Wings"},
    Label{28, "(X1) Insight Jewel"},
};

// Shares its gene values with male_hairstyles, so the table must be chosen before the look-up:
// gene 4 is Pixie here and Pixel there.
inline constexpr std::array female_hairstyles{
    Label{0, "(B1) Windswept"},
    Label{1, "(B2) Fauna"},
    Label{2, "(B3) Enchantress"},
    Label{3, "(B4) Pineapple Top"},
    Label{4, "(B5) Pixie"},
    Label{5, "(B6) Darkweave Plait"},
    Label{6, "(B7) Dejanira"},
    Label{7, "(B8) Courtly Updo"},
    Label{8, "(B9) Centaur Tail"},
    Label{9, "(B10) Lamia"},
    Label{10, "(B11) Casual Ponytail"},
    Label{11, "(B12) Wild Ponytail"},
    Label{16, "(A1) Vogue Locs"},
    Label{17, "(A2) Twin Vine Loops"},
    Label{18, "(A3) Sweeping Willow"},
    Label{19, "(A4) Odango"},
    Label{20, "(A5) Goddess Locks"},
    Label{21, "(A6) Lioness"},
    Label{24, "(E1) Ethereal Waterfall"},
    Label{25, "(E2) Kunoichi"},
    Label{26, "(E3) Bowlcut"},
    Label{28, "(X1) Lunar Light Odango"},
};

// Covers the same 22 genes as female_hairstyles; a gene added to one table only would end that
// match.
inline constexpr std::array male_hairstyles{
    Label{0, "(B1) Battle Hawk"},    Label{1, "(B2) Wolf Mane"},    Label{2, "(B3) Enchanter"},
    Label{3, "(B4) Wild Growth"},    Label{4, "(B5) Pixel"},        Label{5, "(B6) Sunrise"},
    Label{6, "(B7) Bouffant"},       Label{7, "(B8) Agleam Spike"}, Label{8, "(B9) Wayfinder"},
    Label{9, "(B10) Faded Topknot"}, Label{10, "(B11) Side Shave"}, Label{11, "(B12) Ronin"},
    Label{16, "(A1) Gruff"},         Label{17, "(A2) Rogue Locs"},  Label{18, "(A3) Stone Cold"},
    Label{19, "(A4) Zinra's Tail"},  Label{20, "(A5) Hedgehog"},    Label{21, "(A6) Delinquent"},
    Label{24, "(E1) Skegg"},         Label{25, "(E2) Shinobi"},     Label{26, "(E3) Sanjo"},
    Label{28, "(X1) Perfect Form"},
};

// Same genes and gaps as the hairstyles, but not interchangeable with appendage_color: gene 0 is
// ab9159 here and c5bfa7 there.
inline constexpr std::array hair_color{
    Color{0, "ab9159", "(B1) Sand"},       Color{1, "af3853", "(B2) Rose"},
    Color{2, "578761", "(B3) Emerald"},    Color{3, "068483", "(B4) Teal"},
    Color{4, "48321e", "(B5) Walnut"},     Color{5, "66489e", "(B6) Amethyst"},
    Color{6, "ca93a7", "(B7) Puce"},       Color{7, "62a7e6", "(B8) Cornflower"},
    Color{8, "c34b1e", "(B9) Poppy"},      Color{9, "326988", "(B10) Monsoon"},
    Color{10, "513f4f", "(B11) Eggplant"}, Color{11, "d48b41", "(B12) Butterscotch"},
    Color{16, "d7bc65", "(A1) Wicker"},    Color{17, "9b68ab", "(A2) Clematis"},
    Color{18, "8d6b3a", "(A3) Bullwhip"},  Color{19, "566377", "(A4) Calypso"},
    Color{20, "275435", "(A5) Evergreen"}, Color{21, "77b23c", "(A6) Leprechaun"},
    Color{24, "880016", "(E1) Cranberry"}, Color{25, "353132", "(E2) Noir"},
    Color{26, "dbfbf5", "(E3) Glacier"},   Color{28, "8f9bb3", "(X1) Aster"},
};

/// Colours of both the head and the back appendage.
inline constexpr std::array appendage_color{
    Color{0, "c5bfa7", "(B1) Bianco"},      Color{1, "a88b47", "(B2) Saffron"},
    Color{2, "58381e", "(B3) Cacao"},       Color{3, "566f7d", "(B4) Cadet"},
    Color{4, "2a386d", "(B5) Indigo"},      Color{5, "3f2e40", "(B6) Bromberry"},
    Color{6, "830e18", "(B7) Flamenco"},    Color{7, "6f3a3c", "(B8) Merlot"},
    Color{8, "cddef0", "(B9) Sky"},         Color{9, "df7126", "(B10) Infernal"},
    Color{10, "835138", "(B11) Burbank"},   Color{11, "86a637", "(B12) Shamrock"},
    Color{16, "6b173c", "(A1) Imperial"},   Color{17, "a0304d", "(A2) Cerise"},
    Color{18, "78547c", "(A3) Birthstone"}, Color{19, "352a51", "(A4) Jacarta"},
    Color{20, "147256", "(A5) Starboard"},  Color{21, "cf7794", "(A6) Flamingo"},
    Color{24, "c29d35", "(E1) Sahara"},     Color{25, "211f1f", "(E2) Onyx"},
    Color{26, "77b5cf", "(E3) Nautilus"},   Color{28, "d7d7d7", "(X1) Pearlstone"},
};

// Abilities have 15 rows, fewer than the 22 of the appendages: genes 8 to 11, 20, 21 and 26 are
// missing here. The code still follows the same sums, so 19 is A4.
inline constexpr std::array active_abilities{
    Label{0, "(B1) Poisoned Blade"}, Label{1, "(B2) Blinding Winds"},
    Label{2, "(B3) Heal"},           Label{3, "(B4) Cleanse"},
    Label{4, "(B5) Iron Skin"},      Label{5, "(B6) Speed"},
    Label{6, "(B7) Critical Aim"},   Label{7, "(B8) Deathmark"},
    Label{16, "(A1) Exhaust"},       Label{17, "(A2) Daze"},
    Label{18, "(A3) Explosion"},     Label{19, "(A4) Hardened Shield"},
    Label{24, "(E1) Stun"},          Label{25, "(E2) Second Wind"},
    Label{28, "(X1) Resurrection"},
};

// Same 15 genes as active_abilities, with other abilities behind them: 28 is Second Life here and
// Resurrection there.
inline constexpr std::array passive_abilities{
    Label{0, "(B1) Duelist"},       Label{1, "(B2) Clutch"},       Label{2, "(B3) Foresight"},
    Label{3, "(B4) Headstrong"},    Label{4, "(B5) Clear Vision"}, Label{5, "(B6) Fearless"},
    Label{6, "(B7) Chatterbox"},    Label{7, "(B8) Stalwart"},     Label{16, "(A1) Leadership"},
    Label{17, "(A2) Efficient"},    Label{18, "(A3) Menacing"},    Label{19, "(A4) Toxic"},
    Label{24, "(E1) Giant Slayer"}, Label{25, "(E2) Last Stand"},  Label{28, "(X1) Second Life"},
};

// Only even genes from 0 to 14 have a row, so gene 6, Wind, is at index 3. Halving an odd gene
// would wrongly land on a neighbour: 7 / 2 is also 3.
inline constexpr std::array elements{
    Label{0, "Fire"},      Label{2, "Water"}, Label{4, "Earth"},  Label{6, "Wind"},
    Label{8, "Lightning"}, Label{10, "Ice"},  Label{12, "Light"}, Label{14, "Dark"},
};

/// Hero backgrounds; the duel settings map a configured name back to its gene value.
inline constexpr std::array backgrounds{
    Label{0, "Desert"}, Label{2, "Forest"},     Label{4, "Plains"}, Label{6, "Island"},
    Label{8, "Swamp"},  Label{10, "Mountains"}, Label{12, "City"},  Label{14, "Arctic"},
};

// Uses the same eight even genes as elements and backgrounds.
inline constexpr std::array eye_color{
    Color{0, "203997", "Azure"},      Color{2, "896693", "Mirabella"}, Color{4, "bb3f55", "Azalea"},
    Color{6, "0d7634", "Turmalin"},   Color{8, "8d7136", "Mandolin"},  Color{10, "613d8a", "Izmir"},
    Color{12, "2494a2", "Turquoise"}, Color{14, "a41e12", "Arancio"},
};

// Runs two rows past eye_color, to 16 and 18. In the tables with codes these genes are A1 and A3;
// here the names carry no code.
inline constexpr std::array skin_colors{
    Color{0, "c58135", "Ginger"},          Color{2, "f1ca9e", "Sunstraw"},
    Color{4, "985e1c", "Suede"},           Color{6, "57340c", "Nomad"},
    Color{8, "e6a861", "Butternut"},       Color{10, "7b4a11", "Nutmeg"},
    Color{12, "e5ac91", "Salmon"},         Color{14, "aa5c38", "Carlisle"},
    Color{16, "7db44f", "Plague-Touched"}, Color{18, "7786b8", "Void-Touched"},
};

}  // namespace qel::gene_tables
