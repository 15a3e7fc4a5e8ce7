// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

interface ITradedToken {
    function transfer(address to, uint256 amount) external returns (bool);
    function transferFrom(address from, address to, uint256 amount) external returns (bool);
    function burn(uint256 amount) external;
}

/// A two-token-pool router over fixed rates: each hop pays amount * num / den. Swaps take the
/// sold token from the caller and pay the bought one from the router's own balance; a swap
/// for the wrapped coin burns the router's wrapped tokens and pays out native coin.
contract TestRouter {
    struct Rate {
        uint256 num;
        uint256 den;
    }

    mapping(address => mapping(address => Rate)) public rates;
    address public immutable wrapped;
    /// When set, swaps take the sold tokens and pay nothing.
    bool public paysNothing;
    /// When set, swaps paying this gas price or more revert (a gas estimate still passes).
    uint256 public revertsFromGasPrice;

    uint256 public lastAmountIn;
    uint256 public lastAmountOutMin;
    uint256 public lastDeadline;
    address public lastRecipient;
    uint256 public lastPathLength;
    bool public lastForEth;

    constructor(address wrapped_) {
        wrapped = wrapped_;
    }

    receive() external payable {}

    function setRate(address from, address to, uint256 num, uint256 den) external {
        rates[from][to] = Rate(num, den);
    }

    /// Many rates in one transaction (a realm's worth of quotes).
    function setRates(address[] calldata from, address[] calldata to, uint256[] calldata num, uint256[] calldata den) external {
        require(from.length == to.length && to.length == num.length && num.length == den.length, "lengths differ");
        for (uint256 i = 0; i < from.length; ++i) rates[from[i]][to[i]] = Rate(num[i], den[i]);
    }

    function setPaysNothing(bool on) external {
        paysNothing = on;
    }

    function setRevertsFromGasPrice(uint256 price) external {
        revertsFromGasPrice = price;
    }

    function getAmountsOut(uint256 amountIn, address[] memory path) public view returns (uint256[] memory amounts) {
        require(path.length >= 2, "INVALID_PATH");
        amounts = new uint256[](path.length);
        amounts[0] = amountIn;
        for (uint256 i = 0; i + 1 < path.length; ++i) {
            Rate memory rate = rates[path[i]][path[i + 1]];
            require(rate.den != 0, "INSUFFICIENT_LIQUIDITY");
            amounts[i + 1] = (amounts[i] * rate.num) / rate.den;
        }
    }

    function swapExactTokensForTokens(uint256 amountIn, uint256 amountOutMin, address[] calldata path, address to, uint256 deadline)
        external
        returns (uint256[] memory amounts)
    {
        amounts = _take(amountIn, amountOutMin, path, to, deadline, false);
        if (!paysNothing) ITradedToken(path[path.length - 1]).transfer(to, amounts[amounts.length - 1]);
    }

    function swapExactTokensForETH(uint256 amountIn, uint256 amountOutMin, address[] calldata path, address to, uint256 deadline)
        external
        returns (uint256[] memory amounts)
    {
        require(path[path.length - 1] == wrapped, "INVALID_PATH");
        amounts = _take(amountIn, amountOutMin, path, to, deadline, true);
        if (!paysNothing) {
            uint256 out = amounts[amounts.length - 1];
            ITradedToken(wrapped).burn(out);
            payable(to).transfer(out);
        }
    }

    function _take(uint256 amountIn, uint256 amountOutMin, address[] calldata path, address to, uint256 deadline, bool forEth)
        private
        returns (uint256[] memory amounts)
    {
        require(revertsFromGasPrice == 0 || tx.gasprice < revertsFromGasPrice, "swaps closed");
        require(deadline >= block.timestamp, "EXPIRED");
        amounts = getAmountsOut(amountIn, path);
        require(amounts[amounts.length - 1] >= amountOutMin, "INSUFFICIENT_OUTPUT_AMOUNT");
        try ITradedToken(path[0]).transferFrom(msg.sender, address(this), amountIn) returns (bool ok) {
            require(ok, "TransferHelper: TRANSFER_FROM_FAILED");
        } catch {
            revert("TransferHelper: TRANSFER_FROM_FAILED");
        }
        lastAmountIn = amountIn;
        lastAmountOutMin = amountOutMin;
        lastDeadline = deadline;
        lastRecipient = to;
        lastPathLength = path.length;
        lastForEth = forEth;
    }
}

/// A pair factory with pairs registered by hand.
contract TestPairFactory {
    mapping(address => mapping(address => address)) public getPair;

    function setPair(address a, address b, address pair) external {
        getPair[a][b] = pair;
        getPair[b][a] = pair;
    }
}

/// A pool token naming its two tokens.
contract TestPair {
    address public immutable token0;
    address public immutable token1;

    constructor(address token0_, address token1_) {
        token0 = token0_;
        token1 = token1_;
    }
}

/// The vendor: buys items at their player price, paid from its own Gold, and sells them at
/// their current price, taking the buyer's Gold as a vendor does (the buyer must allow it).
contract TestVendor {
    struct TradeItem {
        uint256 id;
        address item;
        uint256 currentPrice;
        uint256 playerSellPrice;
        uint256 minPrice;
        uint256 deltaPriceIncrease;
        uint256 decreaseRate;
        uint64 priceIncreaseDecay;
        uint64 lastPurchaseTimestamp;
        uint8 status;
    }

    address public immutable gold;
    TradeItem[] private items;
    uint256 public revertsFromGasPrice;
    uint256 public lastMaxPrice;

    constructor(address gold_) {
        gold = gold_;
    }

    function addItem(address item, uint256 currentPrice, uint256 playerSellPrice, uint8 status) external {
        items.push(TradeItem(items.length, item, currentPrice, playerSellPrice, 0, 0, 0, 0, 0, status));
    }

    function setRevertsFromGasPrice(uint256 price) external {
        revertsFromGasPrice = price;
    }

    function getTradeItems() external view returns (TradeItem[] memory) {
        return items;
    }

    function sellItem(address _itemAddress, uint256 _quantity) external {
        TradeItem storage entry = _find(_itemAddress);
        require(ITradedToken(_itemAddress).transferFrom(msg.sender, address(this), _quantity), "no items");
        ITradedToken(gold).transfer(msg.sender, entry.playerSellPrice * _quantity);
    }

    function buyItem(address _itemAddress, uint256 _quantity, uint256 _maxPrice) external {
        TradeItem storage entry = _find(_itemAddress);
        uint256 cost = entry.currentPrice * _quantity;
        require(cost <= _maxPrice, "price above maximum");
        lastMaxPrice = _maxPrice;
        require(ITradedToken(gold).transferFrom(msg.sender, address(this), cost), "no gold");
        ITradedToken(_itemAddress).transfer(msg.sender, _quantity);
    }

    function _find(address item) private view returns (TradeItem storage) {
        require(revertsFromGasPrice == 0 || tx.gasprice < revertsFromGasPrice, "vendor closed");
        for (uint256 i = 0; i < items.length; ++i) {
            if (items[i].item == item && items[i].status != 0) return items[i];
        }
        revert("item not traded");
    }
}

/// The bazaar's order book as one price and depth per token and side.
contract TestBazaar {
    struct Book {
        uint256 unitCost;
        uint256 depth;
    }

    mapping(address => mapping(uint8 => Book)) public books;

    function setBook(address token, uint8 side, uint256 unitCost, uint256 depth) external {
        books[token][side] = Book(unitCost, depth);
    }

    function getCostForQuantity(address _token, uint256 _tokenId, uint8 _side, uint256 _quantity)
        external
        view
        returns (uint256, uint256)
    {
        require(_tokenId == 0, "fungible items only");
        Book memory book = books[_token][_side];
        uint256 reachable = _quantity < book.depth ? _quantity : book.depth;
        return (reachable * book.unitCost, reachable);
    }
}
