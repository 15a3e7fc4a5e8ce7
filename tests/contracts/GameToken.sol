// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

/// A game token or item: ERC-20 with the game's decimals (0 for items, 18 for currencies),
/// open minting for tests, burning, and a switch that makes `approve` revert.
contract GameToken {
    event Transfer(address indexed from, address indexed to, uint256 value);
    event Approval(address indexed owner, address indexed spender, uint256 value);

    string public name;
    string public symbol;
    uint8 public immutable decimals;
    uint256 public totalSupply;
    mapping(address => uint256) public balanceOf;
    mapping(address => mapping(address => uint256)) public allowance;
    bool public approveReverts;
    /// When set, approvals paying this gas price or more revert, while a gas estimate (which
    /// names no price) still passes: a mined approval with status 0.
    uint256 public approveRevertsFromGasPrice;

    constructor(string memory name_, string memory symbol_, uint8 decimals_) {
        name = name_;
        symbol = symbol_;
        decimals = decimals_;
    }

    function mint(address to, uint256 amount) external {
        balanceOf[to] += amount;
        totalSupply += amount;
        emit Transfer(address(0), to, amount);
    }

    function setApproveReverts(bool reverts) external {
        approveReverts = reverts;
    }

    function setApproveRevertsFromGasPrice(uint256 price) external {
        approveRevertsFromGasPrice = price;
    }

    function approve(address spender, uint256 amount) external returns (bool) {
        require(!approveReverts, "approvals disabled");
        require(approveRevertsFromGasPrice == 0 || tx.gasprice < approveRevertsFromGasPrice, "approvals closed");
        allowance[msg.sender][spender] = amount;
        emit Approval(msg.sender, spender, amount);
        return true;
    }

    function transfer(address to, uint256 amount) external returns (bool) {
        _move(msg.sender, to, amount);
        return true;
    }

    function transferFrom(address from, address to, uint256 amount) external returns (bool) {
        uint256 allowed = allowance[from][msg.sender];
        require(allowed >= amount, "allowance too low");
        allowance[from][msg.sender] = allowed - amount;
        _move(from, to, amount);
        return true;
    }

    function burn(uint256 amount) external {
        require(balanceOf[msg.sender] >= amount, "balance too low");
        balanceOf[msg.sender] -= amount;
        totalSupply -= amount;
        emit Transfer(msg.sender, address(0), amount);
    }

    function _move(address from, address to, uint256 amount) private {
        require(balanceOf[from] >= amount, "balance too low");
        balanceOf[from] -= amount;
        balanceOf[to] += amount;
        emit Transfer(from, to, amount);
    }
}
