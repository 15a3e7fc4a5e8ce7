// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

interface IDuelToken {
    function transferFrom(address from, address to, uint256 amount) external returns (bool);
}

/// The ranked duels building: entries in lobbies of 1, 3, 5 or 9 heroes, match-making against a
/// fixed opponent, and completion that moves the player's score. Tests queue the outcomes, set
/// scores, daily data and class bonuses, and can make completions settle nothing.
contract Duels {
    struct Metadata {
        uint8 boostedBackground;
        uint8 boostedStat;
    }

    struct DuelEntry {
        uint256 id;
        address player;
        uint256[] heroes;
        uint256 startBlock;
        uint256 heroPower;
        uint256 score;
        uint256 scoreAfter;
        uint256 tokenFee;
        uint256 duelId;
        uint8 duelType;
        uint8 status;
        uint256 winStreak;
        uint256 loseStreak;
        bool useLockedTokens;
        uint8 numEntries;
        uint8 matched;
        Metadata metadata;
    }

    struct ScoreChange {
        uint16 base;
        uint32 streakBonus;
        uint16 miscBonus;
        uint32 diffBonus;
        uint64 scoreBefore;
        uint64 scoreAfter;
    }

    struct Duel {
        uint256 id;
        address player1;
        address player2;
        uint256 player1DuelEntry;
        uint256 player2DuelEntry;
        address winner;
        uint256[] player1Heroes;
        uint256[] player2Heroes;
        uint256 startBlock;
        uint8 duelType;
        uint8 status;
        ScoreChange player1ScoreChange;
    }

    struct PackedScoreChange {
        uint256 data;
    }

    struct CompletedDuel {
        uint256 id;
        address player1;
        address player2;
        uint256 player1DuelEntry;
        uint256 player2DuelEntry;
        address winner;
        uint256[] player1Heroes;
        uint256[] player2Heroes;
        uint256 startBlock;
        uint8 duelType;
        uint8 status;
        PackedScoreChange player1ScoreChange;
    }

    struct DailyData {
        uint256 numDuels;
        uint256 rechargeCount;
        uint256 rechargeCost;
        uint256 formerKingRechallengeTime;
        address lastPlayer;
    }

    event SeasonDuelEntryCreated(
        uint256 indexed season, uint256 indexed id, address indexed player, uint256[] heroIds, DuelEntry duelEntry
    );
    event SeasonDuelEntryMatched(
        uint256 indexed season, uint256 indexed duelId, uint256 indexed duelEntryId, address player1, address player2
    );
    event SeasonDuelCompleted(
        uint256 indexed season, uint256 indexed duelId, address indexed player1, address player2, CompletedDuel duel
    );

    uint256 public constant SEASON = 7;
    address public constant OPPONENT = 0x000000000000000000000000000000000000bEEF;

    address public feeToken;
    uint8[6][2] private classBonuses;
    mapping(address => mapping(uint256 => uint64)) private scores;
    mapping(uint256 => mapping(uint256 => DailyData)) private daily;

    mapping(uint256 => DuelEntry) private entries;
    mapping(address => uint256[]) private entryIds;
    mapping(uint256 => Duel) private duels;
    mapping(address => uint256[]) private duelIds;
    /// Entries and duels so far: entry ids count from 1, duel ids from 100. No initializers, so
    /// that the double also counts right where its code is copied to a fixed address and no
    /// constructor runs.
    uint256 private entryCount;
    uint256 private duelCount;

    bool[] private outcomeWins;
    uint64[] private outcomeScores;
    uint256 private nextOutcome;
    /// The count asked of each completion, in order.
    uint256[] public completeCalls;
    bool public settleNothing;
    /// When set, match-making paying this gas price or more reverts, while a gas estimate passes.
    uint256 public revertFromGasPrice;
    /// When set, the daily data leaves out this many of the last heroes asked for.
    uint256 public dailyDataShortBy;

    function setFeeToken(address _token) external {
        feeToken = _token;
    }

    function setClassBonuses(uint8[6][2] calldata _bonuses) external {
        classBonuses = _bonuses;
    }

    function setPlayerScore(address _profile, uint256 _type, uint64 _score) external {
        scores[_profile][_type] = _score;
    }

    function setDaily(uint256 _heroId, uint256 _type, uint256 _duels, uint256 _recharges, uint256 _cost) external {
        daily[_heroId][_type] = DailyData(_duels, _recharges, _cost, 0, address(0));
    }

    function setDailyDataShortBy(uint256 _missing) external {
        dailyDataShortBy = _missing;
    }

    function queueOutcome(bool _win, uint64 _scoreAfter) external {
        outcomeWins.push(_win);
        outcomeScores.push(_scoreAfter);
    }

    function setRevertFromGasPrice(uint256 _price) external {
        revertFromGasPrice = _price;
    }

    function setSettleNothing(bool _nothing) external {
        settleNothing = _nothing;
    }

    function setDuelOutcome(uint256 _id, address _winner, uint8 _type, uint8 _status) external {
        duels[_id].winner = _winner;
        duels[_id].duelType = _type;
        duels[_id].status = _status;
    }

    function nextEntryId() public view returns (uint256) {
        return entryCount + 1;
    }

    function nextDuelId() public view returns (uint256) {
        return duelCount + 100;
    }

    function completeCallCount() external view returns (uint256) {
        return completeCalls.length;
    }

    function getCurrentClassBonuses() external view returns (uint8[6][2] memory) {
        return classBonuses;
    }

    function getPlayerScore(address _profile, uint256 _type) external view returns (uint64) {
        return scores[_profile][_type];
    }

    function getHeroesDuelDailyData(uint256[] calldata _heroIds, uint256 _duelType)
        external
        view
        returns (DailyData[] memory data, uint256 today, uint256 secondsUntilNextDay)
    {
        uint256 given = _heroIds.length > dailyDataShortBy ? _heroIds.length - dailyDataShortBy : 0;
        data = new DailyData[](given);
        for (uint256 i = 0; i < given; ++i) {
            data[i] = daily[_heroIds[i]][_duelType];
        }
        today = block.timestamp / 1 days;
        secondsUntilNextDay = 1 days - block.timestamp % 1 days;
    }

    function getPlayerDuelEntries(address _profile) external view returns (DuelEntry[] memory open) {
        uint256[] storage ids = entryIds[_profile];
        uint256 count = 0;
        for (uint256 i = 0; i < ids.length; ++i) {
            if (entries[ids[i]].matched < entries[ids[i]].numEntries) ++count;
        }
        open = new DuelEntry[](count);
        uint256 next = 0;
        for (uint256 i = 0; i < ids.length; ++i) {
            if (entries[ids[i]].matched < entries[ids[i]].numEntries) open[next++] = entries[ids[i]];
        }
    }

    function getActiveDuels(address _address) external view returns (Duel[] memory active) {
        uint256[] storage ids = duelIds[_address];
        uint256 count = 0;
        for (uint256 i = 0; i < ids.length; ++i) {
            if (duels[ids[i]].status != 3) ++count;
        }
        active = new Duel[](count);
        uint256 next = 0;
        for (uint256 i = 0; i < ids.length; ++i) {
            if (duels[ids[i]].status != 3) active[next++] = duels[ids[i]];
        }
    }

    function getDuel(uint256 _id) external view returns (Duel memory) {
        return duels[_id];
    }

    function enterDuelLobby(
        uint256 _lobby,
        uint256[] calldata _heroIds,
        uint256 _tokenFee,
        uint8 _background,
        uint8 _stat,
        uint8 _entries
    ) external {
        require(_lobby == 1 || _lobby == 3 || _lobby == 5 || _lobby == 9, "invalid lobby");
        require(_heroIds.length == _lobby, "hero count");
        require(_entries > 0, "no entries");
        require(IDuelToken(feeToken).transferFrom(msg.sender, address(this), _tokenFee * _entries), "fee");
        uint256 id = nextEntryId();
        ++entryCount;
        DuelEntry storage entry = entries[id];
        entry.id = id;
        entry.player = msg.sender;
        entry.heroes = _heroIds;
        entry.startBlock = block.number;
        entry.score = scores[msg.sender][_lobby];
        entry.tokenFee = _tokenFee;
        entry.duelType = 1;
        entry.status = 1;
        entry.numEntries = _entries;
        entry.metadata = Metadata(_background, _stat);
        entryIds[msg.sender].push(id);
        emit SeasonDuelEntryCreated(SEASON, id, msg.sender, _heroIds, entry);
    }

    function matchMake() external {
        require(revertFromGasPrice == 0 || tx.gasprice < revertFromGasPrice, "priced out");
        uint256[] storage ids = entryIds[msg.sender];
        for (uint256 i = 0; i < ids.length; ++i) {
            DuelEntry storage entry = entries[ids[i]];
            while (entry.matched < entry.numEntries) {
                entry.matched += 1;
                uint256 id = nextDuelId();
                ++duelCount;
                Duel storage duel = duels[id];
                duel.id = id;
                duel.player1 = msg.sender;
                duel.player2 = OPPONENT;
                duel.player1DuelEntry = entry.id;
                duel.player1Heroes = entry.heroes;
                duel.player2Heroes = entry.heroes;
                duel.startBlock = block.number;
                duel.duelType = 1;
                duel.status = 2;
                duelIds[msg.sender].push(id);
                emit SeasonDuelEntryMatched(SEASON, id, entry.id, msg.sender, OPPONENT);
            }
        }
    }

    function completeDuels(uint256 _numToComplete) external {
        completeCalls.push(_numToComplete);
        if (settleNothing) return;
        uint256[] storage ids = duelIds[msg.sender];
        uint256 done = 0;
        for (uint256 i = 0; i < ids.length && done < _numToComplete; ++i) {
            Duel storage duel = duels[ids[i]];
            if (duel.status == 3) continue;
            _complete(duel);
            ++done;
        }
    }

    function _complete(Duel storage duel) private {
        uint256 lobby = duel.player1Heroes.length;
        uint64 before = scores[duel.player1][lobby];
        bool win = true;
        uint64 afterScore = before + 5;
        if (nextOutcome < outcomeWins.length) {
            win = outcomeWins[nextOutcome];
            afterScore = outcomeScores[nextOutcome];
            ++nextOutcome;
        }
        scores[duel.player1][lobby] = afterScore;
        duel.status = 3;
        duel.winner = win ? duel.player1 : duel.player2;
        duel.player1ScoreChange.scoreBefore = before;
        duel.player1ScoreChange.scoreAfter = afterScore;
        emit SeasonDuelCompleted(SEASON, duel.id, duel.player1, duel.player2, _packed(duel));
    }

    function _packed(Duel storage duel) private view returns (CompletedDuel memory packed) {
        packed.id = duel.id;
        packed.player1 = duel.player1;
        packed.player2 = duel.player2;
        packed.player1DuelEntry = duel.player1DuelEntry;
        packed.winner = duel.winner;
        packed.player1Heroes = duel.player1Heroes;
        packed.player2Heroes = duel.player2Heroes;
        packed.startBlock = duel.startBlock;
        packed.duelType = duel.duelType;
        packed.status = duel.status;
        packed.player1ScoreChange.data = (uint256(duel.player1ScoreChange.scoreAfter) << 160)
            | (uint256(duel.player1ScoreChange.scoreBefore) << 96);
    }
}
