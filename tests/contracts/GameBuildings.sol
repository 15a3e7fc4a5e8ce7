// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

interface IGameToken {
    function transferFrom(address from, address to, uint256 amount) external returns (bool);
    function burn(uint256 amount) external;
}

/// The item consumer: takes one item from the caller for a hero and records the use.
contract ItemConsumer {
    event ItemUsed(address indexed player, address indexed item, uint256 indexed heroId);

    mapping(uint256 => uint256) public uses;

    function consumeItem(address _consumableAddress, uint256 _heroId) external {
        require(_heroId != 0, "no such hero");
        require(IGameToken(_consumableAddress).transferFrom(msg.sender, address(this), 1), "no item");
        uses[_heroId] += 1;
        emit ItemUsed(msg.sender, _consumableAddress, _heroId);
    }
}

/// The community airdrop: pulls each amount from the caller to its recipient.
contract AirDrop {
    event Dropped(address indexed token, string note, uint256 recipients);

    function createAirdropsWithTokens(
        address _tokenAddress,
        address[] calldata _recipients,
        uint256[] calldata _amounts,
        string calldata _note
    ) external {
        require(_recipients.length == _amounts.length, "length mismatch");
        for (uint256 i = 0; i < _recipients.length; ++i) {
            require(IGameToken(_tokenAddress).transferFrom(msg.sender, _recipients[i], _amounts[i]), "pull failed");
        }
        emit Dropped(_tokenAddress, _note, _recipients.length);
    }
}

/// The garden: per pool and user the seven-field record of a liquidity staking contract; tests
/// set the staked amount directly, and may make one pool refuse to report.
contract LpStaking {
    struct UserInfo {
        uint256 amount;
        uint256 rewardDebt;
        uint256 rewardDebtAtBlock;
        uint256 lastWithdrawBlock;
        uint256 firstDepositBlock;
        uint256 blockdelta;
        uint256 lastDepositBlock;
    }

    mapping(uint256 => mapping(address => UserInfo)) private stakes;
    mapping(uint256 => bool) public refuses;

    function setStake(uint256 _pid, address _user, uint256 amount) external {
        stakes[_pid][_user] = UserInfo(amount, 1, 2, 3, block.number, 5, block.number);
    }

    function setRefuses(uint256 _pid, bool on) external {
        refuses[_pid] = on;
    }

    function userInfo(uint256 _pid, address _user)
        external
        view
        returns (uint256, uint256, uint256, uint256, uint256, uint256, uint256)
    {
        require(!refuses[_pid], "pool closed");
        UserInfo memory info = stakes[_pid][_user];
        return (info.amount, info.rewardDebt, info.rewardDebtAtBlock, info.lastWithdrawBlock,
            info.firstDepositBlock, info.blockdelta, info.lastDepositBlock);
    }
}

/// A liquidity-pool token with fixed reserves: ERC-20 balances and supply plus getReserves.
contract LpPair {
    address public token0;
    address public token1;
    uint112 private reserve0;
    uint112 private reserve1;
    uint256 public totalSupply;
    mapping(address => uint256) public balanceOf;

    constructor(address token0_, address token1_) {
        token0 = token0_;
        token1 = token1_;
    }

    function setReserves(uint112 r0, uint112 r1) external {
        reserve0 = r0;
        reserve1 = r1;
    }

    function mint(address to, uint256 amount) external {
        balanceOf[to] += amount;
        totalSupply += amount;
    }

    function getReserves() external view returns (uint112, uint112, uint32) {
        return (reserve0, reserve1, uint32(block.timestamp));
    }
}
