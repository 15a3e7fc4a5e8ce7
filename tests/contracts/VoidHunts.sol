// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

interface IHuntItem {
    function transferFrom(address from, address to, uint256 amount) external returns (bool);
}

/// The void hunt building: parties of heroes start hunts of a hunt kind carrying potions, which
/// the contract pulls from the player. Tests set the potion contracts, the heroes' next times and
/// switches that send the start event from another contract or revert a priced transaction.
contract VoidHunts {
    struct ConsumableItem {
        address item;
        uint16 submittedAmount;
        uint16 usedAmount;
    }

    struct Hunt {
        uint256 id;
        uint256 huntDataId;
        uint256 startBlock;
        uint256[] heroIds;
        address player;
        uint8 status;
        uint256 resultSubmittedTimestamp;
        uint256[] petXpBonuses;
        uint256 startAtTime;
        uint256 retries;
        ConsumableItem[] consumableItems;
    }

    struct UserHunt {
        uint256 id;
        uint256 huntDataId;
        uint256 startBlock;
        uint256[] heroIds;
        address player;
        uint8 status;
        uint256 resultSubmittedTimestamp;
        uint256[] petXpBonuses;
        uint256 startAtTime;
        uint256 retries;
        ConsumableItem[] consumableItems;
        uint16[] itemWeights;
    }

    event HuntStarted(Hunt hunt);

    address[9] public potions;
    mapping(uint256 => mapping(uint256 => uint256)) public availableAt;
    mapping(address => uint256[]) private userHuntIds;
    mapping(uint256 => uint256) private huntDataIds;
    mapping(uint256 => uint256[]) private huntHeroes;
    /// Hunts so far: ids count from 1. No initializer, so that the double also counts right
    /// where its code is copied to a fixed address and no constructor runs.
    uint256 private huntCount;
    /// The gas price of the last start, plus one: never zero once set, so that a gas estimate
    /// (at price 0) pays for the same storage write as the start itself.
    uint256 private lastGasPricePlusOne;
    /// When set, that contract emits the start event in place of this one.
    address public emitter;
    /// When set, starts paying this gas price or more revert, while a gas estimate passes.
    uint256 public revertFromGasPrice;

    function nextId() external view returns (uint256) {
        return huntCount + 1;
    }

    function lastGasPrice() external view returns (uint256) {
        return lastGasPricePlusOne - 1;
    }

    function setPotions(address[9] calldata _potions) external {
        potions = _potions;
    }

    function setAvailableAt(uint256 _huntDataId, uint256 _heroId, uint256 _time) external {
        availableAt[_huntDataId][_heroId] = _time;
    }

    function setEmitter(address _emitter) external {
        emitter = _emitter;
    }

    function setRevertFromGasPrice(uint256 _price) external {
        revertFromGasPrice = _price;
    }

    /// Records a hunt of any data id for a player, as if an older contract version had started it.
    function addHunt(address _player, uint256 _huntDataId, uint256[] calldata _heroIds) external {
        uint256 id = ++huntCount;
        huntDataIds[id] = _huntDataId;
        huntHeroes[id] = _heroIds;
        userHuntIds[_player].push(id);
    }

    function getHeroHuntAvailableAtTimestamps(uint256 _huntDataId, uint256[] calldata _heroIds)
        external
        view
        returns (uint256[] memory times)
    {
        times = new uint256[](_heroIds.length);
        for (uint256 i = 0; i < _heroIds.length; ++i) {
            times[i] = availableAt[_huntDataId][_heroIds[i]];
        }
    }

    function getUserHunts(address _address) external view returns (UserHunt[] memory hunts) {
        uint256[] storage ids = userHuntIds[_address];
        hunts = new UserHunt[](ids.length);
        for (uint256 i = 0; i < ids.length; ++i) {
            UserHunt memory hunt;
            hunt.id = ids[i];
            hunt.huntDataId = huntDataIds[ids[i]];
            hunt.startBlock = block.number;
            hunt.heroIds = huntHeroes[ids[i]];
            hunt.player = _address;
            hunt.status = 1;
            hunt.petXpBonuses = new uint256[](hunt.heroIds.length);
            hunt.startAtTime = block.timestamp;
            hunt.consumableItems = new ConsumableItem[](0);
            hunt.itemWeights = new uint16[](9);
            hunts[i] = hunt;
        }
    }

    function startHuntWithItems(uint256 _huntDataId, uint256[] calldata _heroIds, uint16[] calldata _amounts)
        external
    {
        require(_huntDataId == 1 || _huntDataId == 2, "invalid hunt");
        require(_heroIds.length > 0, "no heroes");
        require(_amounts.length == 9, "nine potion slots");
        require(revertFromGasPrice == 0 || tx.gasprice < revertFromGasPrice, "priced out");
        lastGasPricePlusOne = tx.gasprice + 1;

        uint256 used = 0;
        for (uint256 slot = 0; slot < 9; ++slot) {
            if (_amounts[slot] != 0) {
                require(IHuntItem(potions[slot]).transferFrom(msg.sender, address(this), _amounts[slot]), "no potion");
                ++used;
            }
        }
        uint256 id = ++huntCount;
        huntDataIds[id] = _huntDataId;
        huntHeroes[id] = _heroIds;
        userHuntIds[msg.sender].push(id);

        Hunt memory hunt;
        hunt.id = id;
        hunt.huntDataId = _huntDataId;
        hunt.startBlock = block.number;
        hunt.heroIds = _heroIds;
        hunt.player = msg.sender;
        hunt.petXpBonuses = new uint256[](_heroIds.length);
        hunt.startAtTime = block.timestamp;
        hunt.consumableItems = new ConsumableItem[](used);
        uint256 next = 0;
        for (uint256 slot = 0; slot < 9; ++slot) {
            if (_amounts[slot] != 0) {
                hunt.consumableItems[next++] = ConsumableItem(potions[slot], _amounts[slot], 0);
            }
        }
        if (emitter == address(0)) {
            emit HuntStarted(hunt);
        } else {
            VoidHunts(emitter).relay(hunt);
        }
    }

    function relay(Hunt calldata hunt) external {
        emit HuntStarted(hunt);
    }
}
