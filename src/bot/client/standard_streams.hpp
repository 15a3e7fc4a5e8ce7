#pragma once
/// Standard input, output and error that are there, even when the program was started
/// without them.

namespace qel::client {

/// Opens /dev/null as each of descriptors 0, 1 and 2 that is not open. Without it the first
/// file or socket the program opens takes the missing number, and a console prompt would
/// read from that (and wait for ever) instead of finding the end of its input; output meant
/// for the console could land in a file. Call it first, before anything is opened.
void open_missing_standard_streams() noexcept;

}  // namespace qel::client
