// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LoadFeedback.h"

#include <exception>
#include <functional>
#include <iosfwd>
#include <string>

namespace quorin {

// The command line's feedback: every message is a reason to fail, written
// to `errors` with its reason on a second line.
class TStreamFeedback : public TLoadFeedback {
public:
    explicit TStreamFeedback(std::ostream& errors) : FErrors(errors) {}
    void ShowMessage(const std::string& text) override { ShowProblem(text, {}); }
    void ShowProblem(const std::string& text, const std::string& reason) override;
    // A note is no reason to fail: the command goes on.
    void ShowNote(const std::string& text) override;
    // Writes an exception that ended a command, with the reason it carries.
    void ShowError(const std::exception& error);

    bool Failed = false;

private:
    std::ostream& FErrors;
};

// Runs a command's work with its feedback: what the work raises becomes its
// message and reason on the feedback's stream, and the exit status 1.
int RunReportingErrors(TStreamFeedback& feedback, std::ostream& errors, const std::function<int()>& work);

} // namespace quorin
