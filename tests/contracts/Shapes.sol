// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

/// Reads with the result shapes the game's contracts have: tuples, nested fixed arrays,
/// dynamic arrays, and a read that reverts.
contract Shapes {
    event Passed(address indexed by, uint256 count);

    bool public closed;
    uint256 public passes;

    function getReserves() external pure returns (uint112, uint112, uint32) {
        return (1000, 2000, 1700000000);
    }

    function getCurrentClassBonuses() external pure returns (uint8[6][2] memory bonuses) {
        for (uint8 i = 0; i < 2; i++) {
            for (uint8 j = 0; j < 6; j++) {
                bonuses[i][j] = i * 10 + j;
            }
        }
    }

    function getAmountsOut(uint256 amount, address[] calldata path)
        external
        pure
        returns (uint256[] memory amounts)
    {
        amounts = new uint256[](path.length);
        for (uint256 i = 0; i < path.length; i++) {
            amounts[i] = amount * (i + 1);
        }
    }

    function getCurrentStamina(uint256 heroId) external pure returns (uint256) {
        return heroId + 13;
    }

    function broken() external pure returns (uint256) {
        revert("no liquidity");
    }

    /// Passes while the gate is open.
    function pass() external {
        require(!closed, "gate closed");
        passes += 1;
        emit Passed(msg.sender, passes);
    }

    function close() external {
        closed = true;
    }
}
