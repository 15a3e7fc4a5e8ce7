// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;
contract Probe { event Poked(address indexed by, uint256 value); uint256 public last;
  function poke(uint256 v) external { require(v != 0, "zero"); last = v; emit Poked(msg.sender, v); } }
