// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

// What a product load tells the person watching, and how that person stops
// it: the window shows a label and boxes, the command line writes to
// standard error. A load may run on a worker thread: the window's feedback
// passes each call on to the GUI thread.
class TLoadFeedback {
public:
    virtual ~TLoadFeedback() = default;
    virtual void BeginWait() {}
    virtual void EndWait() {}
    virtual void ShowDecompressing(bool /*visible*/) {}
    // A fraction from 0 to 1 of the decompression done.
    virtual void Progress(double /*fraction*/) {}
    // Asked between pieces of work; true stops the load with ELoadCancelled.
    virtual bool Cancelled() const { return false; }
    virtual void ShowMessage(const std::string& text) = 0;
    // A message with the reason behind it (the system's or the library's
    // words); those who cannot show both show the message alone.
    virtual void ShowProblem(const std::string& text, const std::string& /*reason*/) { ShowMessage(text); }
    // A remark on a product that opens all the same and asks nothing of the
    // person (some of its cells are missing): the window shows it in its
    // status bar; by default it is a message.
    virtual void ShowNote(const std::string& text) { ShowMessage(text); }
};

} // namespace quorin
