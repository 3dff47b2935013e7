#pragma once

#include <stdexcept>

namespace ovn::assembly {

// A bid that must not be made as it stands; what() is the operator's
// message. The generation run catches it per bid and tries the model RFP.
class BidError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ovn::assembly
