// Before a command goes out on TCP, whatever the socket has received and nobody read is dropped,
// so that the bytes read next belong to this command's answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zmr {

// Up to 101 rounds: ask how many bytes wait, stop when none, else read and drop up to 1000 of them.
// Returns the number of reads made.
int DiscardStaleInput(const std::function<size_t()>& bytesWaiting,
                      const std::function<size_t(uint8_t* into, size_t max)>& read);

}  // namespace zmr
