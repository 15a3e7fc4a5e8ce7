// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

import "./HeroRecord.sol";

interface IFeeToken {
    function transferFrom(address from, address to, uint256 amount) external returns (bool);
}

/// The meditation circle: a meditation takes one unit of each fee token (and of the crystal when
/// one is named); its completion emits the stat-up events a test scripts, then the level-up.
contract Wanderer {
    struct Meditation {
        uint256 id;
        address player;
        uint256 heroId;
        uint8 primaryStat;
        uint8 secondaryStat;
        uint8 tertiaryStat;
        address attunementCrystal;
        uint256 startBlock;
        uint8 status;
    }

    event LevelUp(address indexed player, uint256 indexed heroId, Hero hero, Hero oldHero);
    event StatUpV2(
        address indexed player,
        uint256 indexed heroId,
        uint256 stat,
        uint16 increase,
        uint8 updateType,
        uint16 toLevel
    );

    address[] private feeTokens;
    /// Meditations so far: ids count from 1 (an id of 0 reads as "not meditating"). No
    /// initializer, so that the double also counts right where its code is copied to a fixed
    /// address and no constructor runs.
    uint256 private meditationCount;
    mapping(uint256 => Meditation) private meditations;
    mapping(address => uint256[]) private activeHeroes;
    mapping(uint256 => uint16) public levels;

    // The events the next completion emits.
    uint256[] private scriptedHeroes;
    uint256[] private scriptedStats;
    uint16[] private scriptedIncreases;
    /// Kept negated so that a completion levels up by default without an initializer.
    bool private scriptedWithoutLevelUp;
    uint16 private scriptedGrowthGain;
    /// When set, starts and completions paying this gas price or more revert, while a gas
    /// estimate (which names no price) still passes: a mined transaction with status 0.
    uint256 public revertsFromGasPrice;

    constructor(address[] memory feeTokens_) {
        feeTokens = feeTokens_;
    }

    function scriptCompletion(
        uint256[] calldata heroIds,
        uint256[] calldata stats,
        uint16[] calldata increases,
        bool withLevelUp,
        uint16 primaryStrengthGrowthGain
    ) external {
        require(heroIds.length == stats.length && stats.length == increases.length, "length mismatch");
        scriptedHeroes = heroIds;
        scriptedStats = stats;
        scriptedIncreases = increases;
        scriptedWithoutLevelUp = !withLevelUp;
        scriptedGrowthGain = primaryStrengthGrowthGain;
    }

    /// The fee tokens where the code was copied to a fixed address and no constructor ran.
    function setFeeTokens(address[] calldata feeTokens_) external {
        feeTokens = feeTokens_;
    }

    function setRevertsFromGasPrice(uint256 price) external {
        revertsFromGasPrice = price;
    }

    function _checkGasPrice() private view {
        require(revertsFromGasPrice == 0 || tx.gasprice < revertsFromGasPrice, "gas price");
    }

    function startMeditation(
        uint256 _heroId,
        uint8 _primaryStat,
        uint8 _secondaryStat,
        uint8 _tertiaryStat,
        address _attunementCrystal
    ) external {
        _checkGasPrice();
        require(meditations[_heroId].id == 0, "already meditating");
        require(_primaryStat < 8 && _secondaryStat < 8 && _tertiaryStat < 8, "bad stat");
        for (uint256 i = 0; i < feeTokens.length; ++i) {
            require(IFeeToken(feeTokens[i]).transferFrom(msg.sender, address(this), 1), "not enough runes");
        }
        if (_attunementCrystal != address(0)) {
            require(IFeeToken(_attunementCrystal).transferFrom(msg.sender, address(this), 1), "no crystal");
        }
        meditations[_heroId] = Meditation(
            ++meditationCount, msg.sender, _heroId, _primaryStat, _secondaryStat, _tertiaryStat,
            _attunementCrystal, block.number, 0
        );
        activeHeroes[msg.sender].push(_heroId);
    }

    function completeMeditation(uint256 _heroId) external {
        _checkGasPrice();
        require(meditations[_heroId].id != 0 && meditations[_heroId].player == msg.sender, "not meditating");
        delete meditations[_heroId];
        uint256[] storage heroes = activeHeroes[msg.sender];
        for (uint256 i = 0; i < heroes.length; ++i) {
            if (heroes[i] == _heroId) {
                heroes[i] = heroes[heroes.length - 1];
                heroes.pop();
                break;
            }
        }
        uint16 level = levels[_heroId];
        Hero memory oldHero = _hero(_heroId, level);
        Hero memory hero = _hero(_heroId, level + 1);
        levels[_heroId] = level + 1;
        for (uint256 i = 0; i < scriptedStats.length; ++i) {
            emit StatUpV2(msg.sender, scriptedHeroes[i], scriptedStats[i], scriptedIncreases[i], 0, level + 1);
            if (scriptedHeroes[i] == _heroId) _raise(hero.stats, scriptedStats[i], scriptedIncreases[i]);
        }
        hero.primaryStatGrowth.strength += scriptedGrowthGain;
        if (!scriptedWithoutLevelUp) emit LevelUp(msg.sender, _heroId, hero, oldHero);
    }

    function getActiveMeditations(address _address) external view returns (Meditation[] memory) {
        uint256[] storage heroes = activeHeroes[_address];
        Meditation[] memory active = new Meditation[](heroes.length);
        for (uint256 i = 0; i < heroes.length; ++i) active[i] = meditations[heroes[i]];
        return active;
    }

    function getHeroMeditation(uint256 _heroId) external view returns (Meditation memory) {
        return meditations[_heroId];
    }

    function _hero(uint256 heroId, uint16 level) private pure returns (Hero memory hero) {
        hero.id = heroId;
        hero.state.level = level;
        hero.stats = HeroStats(10, 11, 12, 13, 14, 15, 16, 17, 150, 30, 25);
        hero.primaryStatGrowth = HeroStatGrowth(5000, 4000, 3000, 2000, 1000, 900, 800, 700, 600, 500, 400, 300, 200, 100);
        hero.secondaryStatGrowth = HeroStatGrowth(50, 40, 30, 20, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    }

    // Stat numbers of the stat-up event: STR, AGI, INT, WIS, LCK, VIT, END, DEX, HP, MP, stamina.
    function _raise(HeroStats memory stats, uint256 stat, uint16 increase) private pure {
        if (stat == 0) stats.strength += increase;
        else if (stat == 1) stats.agility += increase;
        else if (stat == 2) stats.intelligence += increase;
        else if (stat == 3) stats.wisdom += increase;
        else if (stat == 4) stats.luck += increase;
        else if (stat == 5) stats.vitality += increase;
        else if (stat == 6) stats.endurance += increase;
        else if (stat == 7) stats.dexterity += increase;
        else if (stat == 8) stats.hp += increase;
        else if (stat == 9) stats.mp += increase;
        else if (stat == 10) stats.stamina += increase;
    }
}
