// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

/// Test double for the JSON-RPC client: views, events, and each kind of revert.
contract Vault {
    struct Summary {
        uint256 total;
        address keeper;
        string label;
    }

    event Deposited(address indexed from, uint256 indexed slot, uint256 amount, string note);

    address public keeper;
    uint256 public total;
    uint256 public depositCount;
    string public label;
    mapping(address => uint256) public balances;

    constructor(string memory initialLabel) {
        keeper = msg.sender;
        label = initialLabel;
    }

    function summary() external view returns (Summary memory) {
        return Summary(total, keeper, label);
    }

    function deposit(uint256 slot, string calldata note) external payable {
        balances[msg.sender] += msg.value;
        total += msg.value;
        depositCount += 1;
        emit Deposited(msg.sender, slot, msg.value, note);
    }

    function totals() external view returns (uint256 count, uint256 sum) {
        return (depositCount, total);
    }

    function withdraw(uint256 amount) external {
        require(balances[msg.sender] >= amount, "Not enough");
        balances[msg.sender] -= amount;
        total -= amount;
        (bool sent, ) = payable(msg.sender).call{value: amount}("");
        require(sent, "Transfer failed");
    }

    /// Overflows (Panic 0x11) for the largest value.
    function next(uint256 value) external pure returns (uint256) {
        return value + 1;
    }

    /// Fails its assertion (Panic 0x01) for 7.
    function check(uint256 value) external pure returns (bool) {
        assert(value != 7);
        return true;
    }
}
