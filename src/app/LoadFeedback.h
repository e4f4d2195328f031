#pragma once
#include <string>

namespace quorin {

// What a product load tells the person watching: the window shows boxes and
// a label, the command line writes to standard error.
class TLoadFeedback {
public:
    virtual ~TLoadFeedback() = default;
    virtual void BeginWait() {}
    virtual void EndWait() {}
    virtual void ShowDecompressing(bool /*visible*/) {}
    virtual void ShowMessage(const std::string& text) = 0;
};

} // namespace quorin
