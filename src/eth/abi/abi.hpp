#pragma once
/// The whole ABI codec: types, signatures, JSON interfaces, values, encoding and decoding.

#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/function.hpp"
#include "eth/abi/interface.hpp"
#include "eth/abi/log.hpp"
#include "eth/abi/revert.hpp"
#include "eth/abi/type.hpp"
#include "eth/abi/value.hpp"
#include "eth/abi/value_json.hpp"
