// Signs the transactions of a JSON file with ethers and prints, per transaction, the raw
// signed bytes and the hash. Used by the differential transaction test.
"use strict";
const fs = require("fs");
const path = require("path");
const { ethers } = require(path.resolve(process.argv[2], "node_modules", "ethers"));

const cases = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
const out = cases.map((c) => {
  const fields = {
    type: c.type,
    chainId: BigInt(c.chainId),
    nonce: Number(c.nonce),
    gasLimit: BigInt(c.gasLimit),
    to: c.to,
    value: BigInt(c.value),
    data: c.data,
  };
  if (c.type === 2) {
    fields.maxFeePerGas = BigInt(c.maxFeePerGas);
    fields.maxPriorityFeePerGas = BigInt(c.maxPriorityFeePerGas);
    fields.accessList = [];
  } else {
    fields.gasPrice = BigInt(c.gasPrice);
  }
  const tx = ethers.Transaction.from(fields);
  tx.signature = new ethers.SigningKey(c.key).sign(tx.unsignedHash);
  return { raw: tx.serialized, hash: tx.hash };
});
process.stdout.write(JSON.stringify(out));
