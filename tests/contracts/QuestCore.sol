// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

/// The realm quest core (version 3): heroes start quests of any instance id; a completion by the
/// first hero emits the events a test scripts. Tests set how long quests take (0: due at once),
/// heroes' current stamina, how the hero-quest read answers, and a gas price from which starts
/// and completions revert while their gas estimate (which names no price) still passes.
/// Storage starts empty, as the contract is copied to the realm's address without its
/// constructor having run there.
contract QuestCore {
    struct Quest {
        uint256 id;
        uint256 questInstanceId;
        uint8 level;
        uint256[] heroes;
        address player;
        uint256 startBlock;
        uint256 startAtTime;
        uint256 completeAtTime;
        uint8 attempts;
        uint8 status;
        uint8 questType;
    }

    event RewardMinted(
        uint256 indexed questId, address indexed player, uint256 heroId, address indexed reward,
        uint256 amount, uint256 data
    );
    event QuestXP(uint256 indexed questId, address indexed player, uint256 heroId, uint64 xpEarned);
    event QuestSkillUp(
        uint256 indexed questId, address indexed player, uint256 heroId, uint8 profession,
        uint16 skillUp
    );
    event QuestStaminaSpent(
        uint256 indexed questId, address indexed player, uint256 heroId, uint256 staminaFullAt,
        uint256 staminaSpent
    );
    event TrainingSuccessRatio(uint256 winCount, uint256 attempts, uint256 indexed heroId);
    event TokenBonusAwarded(uint256 indexed questId, address indexed player, uint256 heroId, uint256 amount);

    uint256 private lastId;
    mapping(uint256 => Quest) private questsById;
    mapping(uint256 => uint256) private heroQuestIds;
    mapping(address => uint256[]) private activeQuestIds;
    mapping(uint256 => uint256) private stamina;

    uint256 public questDuration;
    /// 0 answers the hero's quest; 1 answers an empty quest; 2 reverts without a reason; 3
    /// reverts with one.
    uint8 public heroQuestMode;
    uint256 public revertsFromGasPrice;

    // The events the next completion emits, each list in log order.
    uint256[] private rewardHeroes;
    address[] private rewardTokens;
    uint256[] private rewardAmounts;
    uint256[] private xpHeroes;
    uint64[] private xpAmounts;
    uint256[] private skillHeroes;
    uint16[] private skillUps;
    uint256[] private staminaHeroes;
    uint256[] private staminaSpent;

    function setQuestDuration(uint256 seconds_) external {
        questDuration = seconds_;
    }

    function setHeroQuestMode(uint8 mode) external {
        heroQuestMode = mode;
    }

    function setRevertsFromGasPrice(uint256 price) external {
        revertsFromGasPrice = price;
    }

    function setStamina(uint256 heroId, uint256 value) external {
        stamina[heroId] = value;
    }

    function scriptRewards(uint256[] calldata heroIds, address[] calldata tokens, uint256[] calldata amounts)
        external
    {
        rewardHeroes = heroIds;
        rewardTokens = tokens;
        rewardAmounts = amounts;
    }

    /// The script* functions replace a list, the add* ones extend it: a world of many heroes
    /// scripts them in parts, as one transaction holding them all would pass the gas cap.
    function addRewards(uint256[] calldata heroIds, address[] calldata tokens, uint256[] calldata amounts)
        external
    {
        for (uint256 i = 0; i < heroIds.length; ++i) {
            rewardHeroes.push(heroIds[i]);
            rewardTokens.push(tokens[i]);
            rewardAmounts.push(amounts[i]);
        }
    }

    function addXp(uint256[] calldata heroIds, uint64[] calldata amounts) external {
        for (uint256 i = 0; i < heroIds.length; ++i) {
            xpHeroes.push(heroIds[i]);
            xpAmounts.push(amounts[i]);
        }
    }

    function addSkillUps(uint256[] calldata heroIds, uint16[] calldata tenths) external {
        for (uint256 i = 0; i < heroIds.length; ++i) {
            skillHeroes.push(heroIds[i]);
            skillUps.push(tenths[i]);
        }
    }

    function addStamina(uint256[] calldata heroIds, uint256[] calldata spent) external {
        for (uint256 i = 0; i < heroIds.length; ++i) {
            staminaHeroes.push(heroIds[i]);
            staminaSpent.push(spent[i]);
        }
    }

    function scriptXp(uint256[] calldata heroIds, uint64[] calldata amounts) external {
        xpHeroes = heroIds;
        xpAmounts = amounts;
    }

    function scriptSkillUps(uint256[] calldata heroIds, uint16[] calldata tenths) external {
        skillHeroes = heroIds;
        skillUps = tenths;
    }

    function scriptStamina(uint256[] calldata heroIds, uint256[] calldata spent) external {
        staminaHeroes = heroIds;
        staminaSpent = spent;
    }

    function _checkGasPrice() private view {
        require(revertsFromGasPrice == 0 || tx.gasprice < revertsFromGasPrice, "gas price");
    }

    function startQuest(
        uint256[] calldata _heroIds,
        uint256 _questInstanceId,
        uint8 _attempts,
        uint8 _level,
        uint8 _type
    ) external {
        _checkGasPrice();
        require(_heroIds.length > 0, "no heroes");
        for (uint256 i = 0; i < _heroIds.length; ++i) {
            require(heroQuestIds[_heroIds[i]] == 0, "hero already questing");
        }
        uint256 id = ++lastId;
        questsById[id] = Quest(
            id, _questInstanceId, _level, _heroIds, msg.sender, block.number, block.timestamp,
            block.timestamp + questDuration, _attempts, 1, _type
        );
        for (uint256 i = 0; i < _heroIds.length; ++i) heroQuestIds[_heroIds[i]] = id;
        activeQuestIds[msg.sender].push(id);
    }

    function completeQuest(uint256 _heroId) external {
        _checkGasPrice();
        uint256 id = heroQuestIds[_heroId];
        require(id != 0, "not questing");
        Quest storage quest = questsById[id];
        require(quest.player == msg.sender, "not your quest");
        require(block.timestamp >= quest.completeAtTime, "quest not complete yet");
        for (uint256 i = 0; i < quest.heroes.length; ++i) delete heroQuestIds[quest.heroes[i]];
        quest.status = 2;
        uint256[] storage active = activeQuestIds[msg.sender];
        for (uint256 i = 0; i < active.length; ++i) {
            if (active[i] == id) {
                active[i] = active[active.length - 1];
                active.pop();
                break;
            }
        }
        for (uint256 i = 0; i < rewardHeroes.length; ++i) {
            emit RewardMinted(id, msg.sender, rewardHeroes[i], rewardTokens[i], rewardAmounts[i], 0);
        }
        for (uint256 i = 0; i < xpHeroes.length; ++i) emit QuestXP(id, msg.sender, xpHeroes[i], xpAmounts[i]);
        for (uint256 i = 0; i < skillHeroes.length; ++i) {
            emit QuestSkillUp(id, msg.sender, skillHeroes[i], 0, skillUps[i]);
        }
        for (uint256 i = 0; i < staminaHeroes.length; ++i) {
            emit QuestStaminaSpent(id, msg.sender, staminaHeroes[i], block.timestamp, staminaSpent[i]);
            emit TrainingSuccessRatio(1, 5, staminaHeroes[i]);
        }
    }

    function getAccountActiveQuests(address _account) external view returns (Quest[] memory) {
        uint256[] storage ids = activeQuestIds[_account];
        Quest[] memory active = new Quest[](ids.length);
        for (uint256 i = 0; i < ids.length; ++i) active[i] = questsById[ids[i]];
        return active;
    }

    function getHeroQuest(uint256 heroId) external view returns (Quest memory quest) {
        if (heroQuestMode == 2) revert();
        require(heroQuestMode != 3, "hero quest unavailable");
        if (heroQuestMode == 1) return quest;
        return questsById[heroQuestIds[heroId]];
    }

    function quests(uint256 _id) external view returns (Quest memory) {
        return questsById[_id];
    }

    function getCurrentStamina(uint256 _heroId) external view returns (uint256) {
        return stamina[_heroId];
    }
}
