#pragma once
#include <stdexcept>

namespace quorin {

// A path that cannot be a product at all (a folder, for instance).
class EProductFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quorin
