// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

interface IHeroApprovals {
    function isApprovedForAll(address owner, address operator) external view returns (bool);
}

/// The tavern's fixed-price hero sale: auctions numbered from a realm's base id, one open
/// auction per hero, listing only heroes whose owner let this contract move them (when a hero
/// core is set). Tests copy its runtime code to the realm's sale address and then call
/// setUp, since copied code keeps no constructor state.
contract AuctionCore {
    event AuctionCreated(
        uint256 auctionId,
        address indexed owner,
        uint256 indexed tokenId,
        uint256 startingPrice,
        uint256 endingPrice,
        uint256 duration,
        address winner
    );
    event AuctionCancelled(uint256 auctionId, uint256 indexed tokenId);

    struct Auction {
        uint256 id;
        address seller;
        uint256 price;
        bool open;
    }

    address public heroCore;
    uint256 public nextAuctionId;
    /// When set, cancellations pass a gas estimate (made without a gas price) but revert once
    /// mined, so that a mined cancellation with status 0 can be tested.
    bool public cancelFailsOnChain;
    mapping(uint256 => Auction) public auctions;

    function setUp(address heroCore_, uint256 firstAuctionId) external {
        heroCore = heroCore_;
        nextAuctionId = firstAuctionId;
    }

    function setCancelFailsOnChain(bool on) external {
        cancelFailsOnChain = on;
    }

    function createAuction(uint256 _tokenId, uint128 _startingPrice, uint128 _endingPrice, uint64 _duration, address _winner)
        external
    {
        require(!auctions[_tokenId].open, "already on auction");
        require(heroCore == address(0) || IHeroApprovals(heroCore).isApprovedForAll(msg.sender, address(this)), "not approved");
        uint256 id = nextAuctionId++;
        auctions[_tokenId] = Auction(id, msg.sender, _endingPrice, true);
        emit AuctionCreated(id, msg.sender, _tokenId, _startingPrice, _endingPrice, _duration, _winner);
    }

    function cancelAuction(uint256 _tokenId) external {
        Auction storage auction = auctions[_tokenId];
        require(auction.open, "not on auction");
        require(auction.seller == msg.sender, "not the seller");
        require(!(cancelFailsOnChain && tx.gasprice > 0), "cancel failed on chain");
        auction.open = false;
        emit AuctionCancelled(auction.id, _tokenId);
    }

    function isOnAuction(uint256 _tokenId) external view returns (bool) {
        return auctions[_tokenId].open;
    }

    /// The open auction's id and price, for the game API stand-in.
    function openAuction(uint256 _tokenId) external view returns (bool open, uint256 id, uint256 price) {
        Auction storage auction = auctions[_tokenId];
        return (auction.open, auction.id, auction.price);
    }
}
