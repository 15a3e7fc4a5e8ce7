// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

interface IRaffleToken {
    function transferFrom(address from, address to, uint256 amount) external returns (bool);
    function mint(address to, uint256 amount) external;
}

/// The raffle master: raffles and their item sets as a test stores them, and entries per player.
contract RaffleMaster {
    struct RaffleInfo {
        uint256 id;
        uint256 raffleType;
        uint256 startTime;
        uint256 totalEntries;
        uint256 endTime;
        uint256 closedBlock;
        address[] winners;
        uint8 status;
    }

    struct RaffleItemSet {
        uint256 id;
        address[] rewards;
        uint256[] rewardAmounts;
        uint256 maxWinners;
        uint256 duration;
    }

    RaffleInfo[] private currentInfos;
    RaffleItemSet[] private currentItems;
    RaffleInfo[] private previousInfos;
    RaffleItemSet[] private previousItems;
    mapping(uint256 => mapping(address => uint256)) public playerEntries;

    function addRaffle(bool previous, RaffleInfo calldata info, RaffleItemSet calldata items)
        external
    {
        if (previous) {
            previousInfos.push(info);
            previousItems.push(items);
        } else {
            currentInfos.push(info);
            currentItems.push(items);
        }
    }

    function setEntries(uint256 raffleId, address player, uint256 entries) external {
        playerEntries[raffleId][player] = entries;
    }

    function getCurrentRaffleData()
        external
        view
        returns (RaffleInfo[] memory, RaffleItemSet[] memory, uint256[] memory, uint256[] memory)
    {
        return (currentInfos, currentItems, new uint256[](currentInfos.length), new uint256[](0));
    }

    function getPreviousRaffleData()
        external
        view
        returns (RaffleInfo[] memory, RaffleItemSet[] memory, uint256[] memory, uint256[] memory)
    {
        return (previousInfos, previousItems, new uint256[](previousInfos.length), new uint256[](0));
    }
}

/// The wholesale raffle seller: takes the cost of the tickets in the payment token and mints
/// the tickets to the recipient; a test can make it mint fewer, none, or revert when mined.
contract WholesaleRaffles {
    address public powerToken;
    address public ticketToken;
    uint256 public costPerTicket;
    mapping(address => uint256) public periodLimit;

    uint256 public shortBy;
    bool public mintsNothing;
    /// When set, purchases paying this gas price or more revert, while a gas estimate (which
    /// names no price) still passes: a mined transaction with status 0.
    uint256 public revertsFromGasPrice;
    address public lastRecipient;

    constructor(address powerToken_, address ticketToken_, uint256 costPerTicket_) {
        powerToken = powerToken_;
        ticketToken = ticketToken_;
        costPerTicket = costPerTicket_;
    }

    function setPeriodLimit(address player, uint256 limit) external {
        periodLimit[player] = limit;
    }

    function setShortBy(uint256 tickets) external {
        shortBy = tickets;
    }

    function setMintsNothing(bool nothing) external {
        mintsNothing = nothing;
    }

    function setRevertsFromGasPrice(uint256 price) external {
        revertsFromGasPrice = price;
    }

    function purchaseTickets(address _recipient, uint256 _tickets) external {
        require(revertsFromGasPrice == 0 || tx.gasprice < revertsFromGasPrice, "gas price");
        require(
            IRaffleToken(powerToken).transferFrom(msg.sender, address(this), _tickets * costPerTicket),
            "payment"
        );
        lastRecipient = _recipient;
        if (!mintsNothing) IRaffleToken(ticketToken).mint(_recipient, _tickets - shortBy);
    }
}

/// The stone carver: the times a test sets.
contract StoneCarver {
    uint256 public awayUntil;
    uint256 public workingUntil;

    function setTimes(uint256 away, uint256 working) external {
        awayUntil = away;
        workingUntil = working;
    }
}
