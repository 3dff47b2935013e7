#pragma once

#include <stdexcept>

namespace ovn::assembly {

// A bid that must not be made as it stands; what() is the operator's
// message. The generation run catches it per bid and tries the model RFP.
class BidError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bid could not be written: the output folder or its disk failed, not
// the RFP. what() names the path; the model RFP is not tried for it.
class OutputWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ovn::assembly
