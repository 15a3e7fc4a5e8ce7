// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

/// The pet core: owned pets, feeding with treats and transfers. Tests mint pets directly.
contract PetCore {
    struct PetFeeding {
        uint256 petId;
        uint8 treatType;
    }

    event PetFed(uint256 indexed petId, uint8 treatType);
    event Transfer(address indexed from, address indexed to, uint256 indexed tokenId);

    mapping(uint256 => address) public ownerOf;
    /// Every feeding in order, as (pet id, treat type) pairs.
    uint256[] public fedPetIds;
    uint8[] public fedTreats;
    /// A feeding sent at this gas price or above fails when mined (0: never).
    uint256 public failFromGasPrice;

    function mint(address to, uint256 petId) external {
        ownerOf[petId] = to;
        emit Transfer(address(0), to, petId);
    }

    function setFailFromGasPrice(uint256 price) external {
        failFromGasPrice = price;
    }

    function feedingCount() external view returns (uint256) {
        return fedPetIds.length;
    }

    function feedPets(PetFeeding[] calldata _feedInfo) external {
        require(failFromGasPrice == 0 || tx.gasprice < failFromGasPrice, "feeding closed");
        for (uint256 i = 0; i < _feedInfo.length; ++i) {
            require(ownerOf[_feedInfo[i].petId] == msg.sender, "not your pet");
            require(_feedInfo[i].treatType <= 1, "no such treat");
            fedPetIds.push(_feedInfo[i].petId);
            fedTreats.push(_feedInfo[i].treatType);
            emit PetFed(_feedInfo[i].petId, _feedInfo[i].treatType);
        }
    }

    function transferFrom(address from, address to, uint256 tokenId) external {
        require(ownerOf[tokenId] == from, "not the owner");
        require(from == msg.sender, "not allowed");
        require(to != address(0), "to the zero address");
        ownerOf[tokenId] = to;
        emit Transfer(from, to, tokenId);
    }
}

/// The summoner: records each crystal's inputs.
contract Summoner {
    struct Crystal {
        address owner;
        uint256 summonerId;
        uint256 assistantId;
        uint16 summonerTears;
        uint16 assistantTears;
        address enhancementStone;
    }

    event CrystalSummoned(
        uint256 indexed crystalId,
        address indexed owner,
        uint256 summonerId,
        uint256 assistantId,
        uint16 summonerTears,
        uint16 assistantTears,
        address enhancementStone
    );

    Crystal[] public crystals;
    uint256 public failFromGasPrice;

    function setFailFromGasPrice(uint256 price) external {
        failFromGasPrice = price;
    }

    function crystalCount() external view returns (uint256) {
        return crystals.length;
    }

    function summonCrystal(
        uint256 _summonerId,
        uint256 _assistantId,
        uint16 _summonerTears,
        uint16 _assistantTears,
        address _enhancementStone
    ) external {
        require(failFromGasPrice == 0 || tx.gasprice < failFromGasPrice, "summoning closed");
        require(_summonerId != _assistantId, "same hero");
        crystals.push(Crystal(msg.sender, _summonerId, _assistantId, _summonerTears, _assistantTears, _enhancementStone));
        emit CrystalSummoned(
            crystals.length - 1, msg.sender, _summonerId, _assistantId, _summonerTears, _assistantTears, _enhancementStone
        );
    }
}

/// The power-up manager: heroes assigned per account and power-up, set by tests.
contract PowerUpManager {
    mapping(address => mapping(uint256 => uint256[])) private assigned;

    function assign(address _account, uint256 _powerUpId, uint256[] calldata _heroIds) external {
        assigned[_account][_powerUpId] = _heroIds;
    }

    function getAssignedHeroIds(address _account, uint256 _powerUpId) external view returns (uint256[] memory) {
        require(_powerUpId != 0, "no such power-up");
        return assigned[_account][_powerUpId];
    }
}
