// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

import "./HeroRecord.sol";

/// The hero core: heroes as tokens with their full record, operator approvals and transfers.
/// Tests put heroes in place with setHero and setHeroV3Parts.
contract HeroCore {
    struct HeroProfessionsV3 {
        uint16 mining;
        uint16 gardening;
        uint16 foraging;
        uint16 fishing;
        uint16 craft1;
        uint16 craft2;
    }
    struct HeroEquipmentV3 {
        uint256 equippedSlots;
        uint256 petId;
        uint128 weapon1Id;
        uint128 weapon1Visage;
        uint128 weapon2Id;
        uint128 weapon2Visage;
        uint128 offhand1Id;
        uint128 offhand1Visage;
        uint128 offhand2Id;
        uint128 offhand2Visage;
        uint128 armorId;
        uint128 armorVisage;
        uint128 accessoryId;
        uint128 accessoryVisage;
    }
    struct HeroV3 {
        uint256 id;
        HeroSummoningInfo summoningInfo;
        HeroInfo info;
        HeroState state;
        HeroStats stats;
        HeroStatGrowth primaryStatGrowth;
        HeroStatGrowth secondaryStatGrowth;
        HeroProfessionsV3 professions;
        HeroEquipmentV3 equipment;
    }

    event Transfer(address indexed from, address indexed to, uint256 indexed tokenId);
    event ApprovalForAll(address indexed owner, address indexed operator, bool approved);

    mapping(uint256 => Hero) private heroes;
    mapping(uint256 => address) public ownerOf;
    mapping(uint256 => uint16[2]) private crafting;
    mapping(uint256 => HeroEquipmentV3) private equipment;
    mapping(address => uint256[]) private owned;
    mapping(address => mapping(address => bool)) public isApprovedForAll;
    /// Operators whose approval the contract refuses, as a paused sale contract would be.
    mapping(address => bool) public refusedOperators;
    /// Operators whose approval passes a gas estimate (made without a gas price) but reverts
    /// once mined, so that a mined transaction with status 0 can be tested.
    mapping(address => bool) public failingOperators;

    function setHero(address owner, Hero calldata hero) external {
        require(hero.id != 0, "hero id 0");
        if (ownerOf[hero.id] == address(0)) {
            owned[owner].push(hero.id);
            ownerOf[hero.id] = owner;
            emit Transfer(address(0), owner, hero.id);
        }
        heroes[hero.id] = hero;
    }

    function setHeroV3Parts(uint256 id, uint16[2] calldata crafts, HeroEquipmentV3 calldata gear) external {
        crafting[id] = crafts;
        equipment[id] = gear;
    }

    function refuseOperator(address operator) external {
        refusedOperators[operator] = true;
    }

    function failOperatorOnChain(address operator) external {
        failingOperators[operator] = true;
    }

    function getUserHeroes(address _address) external view returns (uint256[] memory) {
        return owned[_address];
    }

    function getHero(uint256 _id) external view returns (Hero memory) {
        require(ownerOf[_id] != address(0), "hero does not exist");
        return heroes[_id];
    }

    function getHeroV3(uint256 _id) external view returns (HeroV3 memory v3) {
        require(ownerOf[_id] != address(0), "hero does not exist");
        Hero storage hero = heroes[_id];
        v3.id = hero.id;
        v3.summoningInfo = hero.summoningInfo;
        v3.info = hero.info;
        v3.state = hero.state;
        v3.stats = hero.stats;
        v3.primaryStatGrowth = hero.primaryStatGrowth;
        v3.secondaryStatGrowth = hero.secondaryStatGrowth;
        HeroProfessions storage skills = hero.professions;
        v3.professions = HeroProfessionsV3(skills.mining, skills.gardening, skills.foraging, skills.fishing,
                                           crafting[_id][0], crafting[_id][1]);
        v3.equipment = equipment[_id];
    }

    function setApprovalForAll(address operator, bool approved) external {
        require(!refusedOperators[operator], "operator refused");
        require(!(failingOperators[operator] && tx.gasprice > 0), "approval failed on chain");
        isApprovedForAll[msg.sender][operator] = approved;
        emit ApprovalForAll(msg.sender, operator, approved);
    }

    function transferFrom(address from, address to, uint256 tokenId) external {
        require(ownerOf[tokenId] == from, "not the owner");
        require(msg.sender == from || isApprovedForAll[from][msg.sender], "not approved");
        require(to != address(0), "transfer to zero");
        uint256[] storage list = owned[from];
        for (uint256 i = 0; i < list.length; ++i) {
            if (list[i] == tokenId) {
                list[i] = list[list.length - 1];
                list.pop();
                break;
            }
        }
        owned[to].push(tokenId);
        ownerOf[tokenId] = to;
        emit Transfer(from, to, tokenId);
    }
}

/// The hero sale auction: which heroes are on sale and each seller's auctions.
contract SaleAuction {
    event AuctionCreated(uint256 indexed tokenId, address indexed seller, uint256 price);

    mapping(uint256 => bool) public isOnAuction;
    mapping(address => uint256[]) private auctions;

    function createAuction(uint256 _tokenId, uint256 price) external {
        require(!isOnAuction[_tokenId], "already on auction");
        isOnAuction[_tokenId] = true;
        auctions[msg.sender].push(_tokenId);
        emit AuctionCreated(_tokenId, msg.sender, price);
    }

    function getUserAuctions(address _address) external view returns (uint256[] memory) {
        return auctions[_address];
    }
}
